#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;
namespace chart {
class Tsp_XYPlot;
}

namespace windows {

// The window's outside moved just enough to lie on the available part of the screen,
// and made smaller where it is larger than that.
QRect onScreen(const QRect &outer, const QRect &available);

// The frame the platform draws around a top-level window, as far as it is known yet; on
// Windows that of its window rectangle, which takes in the borders Windows leaves invisible.
QMargins frameOf(const QWidget &window);

// Sizes a top-level window by its outside, the frame included where the platform draws
// one, as the window's design gives it: resize() alone sets the inside. With a position,
// the frame's top left corner goes there. Either way the window is kept on the
// available part of its screen (onScreen). A window manager frames a window only once it
// is mapped, so some platforms know the frame only when the window first appears on the
// screen; size and position are set again then, unless the window has been resized
// meanwhile.
void setOuterSize(QWidget &window, QSize outer, std::optional<QPoint> position = std::nullopt);

// The size of a window's chart as the window lays it out, shown or not.
QSize laidOutChartSize(QWidget &window, const chart::Tsp_XYPlot &plot);

}
