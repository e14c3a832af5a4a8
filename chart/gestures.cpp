/*
 * Turns mouse input on the plot into clicks, zooming and panning. A left press records its
 * position and picks the gesture, moves redraw the band or shift the axes, and the release ends
 * the gesture and, for a band, sets the new ranges. The ranges held before the first zoom or pan
 * stay in m_saved until a Shift press released almost in place restores them.
 */
#include "chart/xyplot.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace chart {

namespace {
// A rubber band narrower or lower than this many pixels is taken as a slip of the hand.
constexpr int kMinZoomPixels = 5;

// QRect::normalized() shifts swapped edges by a pixel; a band needs both corners exactly.
QRect spannedRect(QPoint a, QPoint b)
{
    // QRect counts both corners in: (30,10) and (10,40) give left 10 to right 30, a width of 21.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}
}

Tsp_XYPlot::Ranges Tsp_XYPlot::ranges() const
{
    Ranges r;
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = {m_axes[i].fMin(), m_axes[i].fMax()};
    return r;
}

void Tsp_XYPlot::setRanges(const Ranges &ranges)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        m_axes[i].setRangeQuietly(ranges[i].first, ranges[i].second);
    invalidateAll();
}

void Tsp_XYPlot::saveRangesOnce()
{
    // Later zooms and pans keep the first saved ranges, so one restore undoes them all.
    if (!m_saved)
        m_saved = ranges();
}

void Tsp_XYPlot::paintRubberBand(QPainter &p) const
{
    if (m_gesture != Gesture::RubberBand || m_lastPos == m_pressPos)
        return;
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(spannedRect(m_pressPos, m_lastPos));
}

void Tsp_XYPlot::beginGesture(QMouseEvent *event)
{
    // Both start at the press, so no band shows and no pan shift arises until the pointer moves.
    // With Shift and Ctrl both held, Shift wins.
    m_pressPos = m_lastPos = event->position().toPoint();
    if (event->modifiers() & Qt::ShiftModifier) {
        m_gesture = Gesture::RubberBand;
    } else if (event->modifiers() & Qt::ControlModifier) {
        m_gesture = Gesture::Pan;
        setCursor(m_panCursor);
    } else {
        m_gesture = Gesture::Idle;
    }
}

void Tsp_XYPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_clickArmed = true;
    beginGesture(event);
}

void Tsp_XYPlot::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click ends in no click of its own.
    m_clickArmed = false;
    // Qt sends this event in place of the second press, so a drag begun with it needs its gesture
    // set here.
    beginGesture(event);
    emit doubleClicked();
}

void Tsp_XYPlot::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // A menu opened now would take the left button's release from the gesture or click.
    if (m_clickArmed || m_gesture != Gesture::Idle)
        return;
    emit contextMenuRequested(event->globalPos());
}

void Tsp_XYPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (m_gesture == Gesture::RubberBand) {
        m_lastPos = pos;
        update();
    } else if (m_gesture == Gesture::Pan && pos != m_lastPos) {
        saveRangesOnce();
        const Layout layout = layoutFor(rect());
        Ranges r = ranges();
        for (int side = Left; side <= Top; ++side) {
            const AxisMap &map = layout.maps[size_t(side)];
            const bool vertical = side == Left || side == Right;
            // Shifts each range so that the value under the pointer follows it. On a linear axis
            // showing 0 to 100 over 200 pixels, moving right from 50 to 70 gives 25 - 35 = -10,
            // hence -10 to 90.
            const double shift = vertical ? map.toValue(m_lastPos.y()) - map.toValue(pos.y())
                                          : map.toValue(m_lastPos.x()) - map.toValue(pos.x());
            r[size_t(side)].first += shift;
            r[size_t(side)].second += shift;
        }
        // The ranges now match this position, so the next shift must be measured from it.
        m_lastPos = pos;
        setRanges(r);
    }
}

void Tsp_XYPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const bool click = m_clickArmed && rect().contains(pos);
    m_clickArmed = false;
    if (click) {
        // The click's handler may run a modal box; the gesture completes after it.
        const QPointer<Tsp_XYPlot> self(this);
        emit clicked();
        // The handler may have deleted the plot, and finishGesture() uses its members.
        if (!self)
            return;
    }
    finishGesture(pos);
}

void Tsp_XYPlot::finishGesture(const QPoint &pos)
{
    const Gesture gesture = m_gesture;
    // Cleared before the early returns, and so that the repaint requested below draws no band.
    m_gesture = Gesture::Idle;
    if (gesture == Gesture::Pan) {
        unsetCursor();
        return;
    }
    if (gesture != Gesture::RubberBand)
        return;

    update();
    const QPoint moved = pos - m_pressPos;
    if (std::abs(moved.x()) <= 1 && std::abs(moved.y()) <= 1) {
        if (m_saved) {
            setRanges(*m_saved);
            // Emptied so that the next zoom or pan saves its starting ranges afresh.
            m_saved.reset();
        }
        return;
    }
    if (std::abs(moved.x()) < kMinZoomPixels || std::abs(moved.y()) < kMinZoomPixels)
        return;

    const Layout layout = layoutFor(rect());
    const QRect band = spannedRect(m_pressPos, pos) & layout.field;
    // Cropping to the field can leave too little: a drag from 100 to 140 with the field starting
    // at 137 keeps 4 pixels.
    if (band.width() < kMinZoomPixels || band.height() < kMinZoomPixels)
        return;
    saveRangesOnce();
    Ranges r = ranges();
    for (int side = Left; side <= Top; ++side) {
        const AxisMap &map = layout.maps[size_t(side)];
        const bool vertical = side == Left || side == Right;
        const double a = vertical ? map.toValue(band.top()) : map.toValue(band.left());
        const double b = vertical ? map.toValue(band.bottom()) : map.toValue(band.right());
        // The band's top may map to the larger value, say 80 against 20 at the bottom; ordering
        // them gives 20 to 80.
        r[size_t(side)] = {std::min(a, b), std::max(a, b)};
    }
    setRanges(r);
}

}
