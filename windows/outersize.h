#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace windows {

// The frame the platform draws around a top-level window, as far as it is known yet.
QMargins frameOf(const QWidget &window);

// Sizes a top-level window by its outside, the frame included where the platform draws
// one, as the window's design gives it: resize() alone sets the inside. Some platforms
// know the frame only once the window is shown; the size is set again then, unless the
// window has been resized meanwhile.
void setOuterSize(QWidget &window, QSize outer);

}
