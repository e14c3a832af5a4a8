#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;

namespace windows {

// The frame the platform draws around a top-level window, as far as it is known yet; on
// Windows that of its window rectangle, which takes in the borders Windows leaves invisible.
QMargins frameOf(const QWidget &window);

// Sizes a top-level window by its outside, the frame included where the platform draws
// one, as the window's design gives it: resize() alone sets the inside. With a position,
// the frame's top left corner goes there. A window manager frames a window only once it
// is mapped, so some platforms know the frame only when the window first appears on the
// screen; size and position are set again then, unless the window has been resized
// meanwhile.
void setOuterSize(QWidget &window, QSize outer, std::optional<QPoint> position = std::nullopt);

}
