#pragma once

#include <QFont>

class QLabel;

namespace windows {

// The windows were laid out for an 8-point sans serif of 11 pixels; families
// close to it in width come first, then the system's own.
QFont pixelFont(int pixels, bool bold = false, bool italic = false);

// Labels keep their designed boxes; where the fonts at hand run wider, the
// text gets smaller until it fits instead of being cut off.
void fitText(QLabel *label);

}
