#pragma once

class QLabel;

namespace windows {

// Labels keep their designed boxes; where the fonts at hand run wider, the
// text gets smaller until it fits instead of being cut off.
void fitText(QLabel *label);

}
