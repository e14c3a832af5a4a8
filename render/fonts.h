#pragma once

#include <QFont>

namespace render {

// The windows were laid out for an 8-point sans serif of 11 pixels; families
// close to it in width come first, then the system's own.
QFont pixelFont(int pixels, bool bold = false, bool italic = false);

}
