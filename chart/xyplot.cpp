/*
 * Keeps a chart widget's picture in step with its axes, series and markers. A change marks the
 * frame, the field or single marker strips as stale and asks Qt for a repaint. The paint event
 * then draws the chart directly or, when buffered, first redraws the stale parts of an off-screen
 * image and copies that to the screen. Changed series points go through seriesPointsChanged(),
 * which refits the automatic axes before it marks anything.
 */
#include "chart/xyplot.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {
// Share of the data's span added at each automatic end so that no point lies on the edge.
constexpr double kAutoRangeMargin = 0.025;
}

Tsp_XYPlot::Tsp_XYPlot(QWidget *parent)
    : QWidget(parent)
    , m_axes{Tsp_Axis(this), Tsp_Axis(this), Tsp_Axis(this), Tsp_Axis(this)}
{
    // Bottom keeps empty flags, which make it horizontal and on the inner side.
    m_axes[Left].m_flags = Tsp_Axis::Vertical;
    m_axes[Right].m_flags = Tsp_Axis::Vertical | Tsp_Axis::OuterSide;
    m_axes[Top].m_flags = Tsp_Axis::OuterSide;
    // Qt no longer clears the background, so each paint has to cover the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Tsp_XYPlot::~Tsp_XYPlot()
{
    // The series are unlinked, not deleted. Their QPointer would clear itself only in the base
    // destructor, when m_series is already gone.
    for (Tsp_XYDataSeries *series : std::as_const(m_series))
        series->m_plot = nullptr;
    for (Tsp_LineMarker *marker : std::as_const(m_markers))
        marker->m_plot = nullptr;
}

void Tsp_XYPlot::setColor(const QColor &color)
{
    m_color = color;
    invalidateAll();
}

void Tsp_XYPlot::setFieldColor(const QColor &color)
{
    m_fieldColor = color;
    invalidateField();
}

void Tsp_XYPlot::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    invalidateAll();
}

void Tsp_XYPlot::setBufferedDisplay(bool buffered)
{
    m_buffered = buffered;
    m_buffer = QImage();
    invalidateAll();
}

QRect Tsp_XYPlot::fieldRect() const
{
    return layoutFor(rect()).field;
}

AxisMap Tsp_XYPlot::axisMap(const Tsp_Axis *axis) const
{
    // The index is the axis's place in m_axes, so only a pointer to one of this plot's own four
    // axes may be passed.
    return layoutFor(rect()).maps[size_t(axis - m_axes.data())];
}

const QImage &Tsp_XYPlot::bufferedImage()
{
    const qreal dpr = devicePixelRatioF();
    // Rounded up so that a fractional ratio cuts nothing off: a width of 101 at ratio 1.5 gives
    // 152 pixels.
    const QSize pixels(qCeil(width() * dpr), qCeil(height() * dpr));
    if (m_buffer.size() != pixels || m_buffer.devicePixelRatio() != dpr) {
        m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_buffer.setDevicePixelRatio(dpr);
        m_frameDirty = true;
    }
    // A widget without area has a null image; the flags then stay set until there is something to
    // draw on.
    if (m_buffer.isNull() || !(m_frameDirty || m_fieldDirty || !m_dirtyBands.isEmpty()))
        return m_buffer;

    // The painter must end before the image is handed out, or handing it out copies it.
    {
        QPainter p(&m_buffer);
        if (m_frameDirty) {
            // Kept for later field and marker redraws, which must land exactly where this frame
            // was drawn.
            m_bufferLayout = layoutFor(rect());
            paintFrame(p, rect(), m_bufferLayout);
        }
        // An empty region stands for the whole field; the strips count only when nothing larger is
        // stale.
        paintField(p, m_bufferLayout, m_frameDirty || m_fieldDirty ? QRegion() : m_dirtyBands);
    }
    m_frameDirty = m_fieldDirty = false;
    m_dirtyBands = QRegion();
    return m_buffer;
}

void Tsp_XYPlot::invalidateAll()
{
    m_frameDirty = true;
    m_fieldDirty = true;
    update();
}

void Tsp_XYPlot::invalidateField()
{
    m_fieldDirty = true;
    update();
}

QRect Tsp_XYPlot::markerBand(const Tsp_LineMarker *marker) const
{
    const Layout &layout = m_bufferLayout;
    const bool horizontal = marker->orientation() == Tsp_LineMarker::loHorizontal;
    const AxisMap &map = layout.maps[horizontal ? Left : Bottom];
    if (!marker->Visible() || !map.contains(marker->Position()))
        return QRect();
    const int at = qRound(map.toPixel(marker->Position()));
    // One pixel more than the pen on both sides: width 1 gives a reach of 2 and a strip of 5
    // pixels.
    const int reach = marker->Pen().width() + 1;
    const QRect &f = layout.field;
    return horizontal ? QRect(f.left(), at - reach, f.width(), 2 * reach + 1)
                      : QRect(at - reach, f.top(), 2 * reach + 1, f.height());
}

void Tsp_XYPlot::invalidateMarker(const Tsp_LineMarker *marker)
{
    // Strips are measured in m_bufferLayout, which is out of date while the frame is dirty, and
    // they save nothing once the whole field is due.
    if (!m_buffered || m_frameDirty || m_fieldDirty) {
        invalidateField();
        return;
    }
    const QRect band = markerBand(marker);
    m_dirtyBands += band;
    update(band);
}

void Tsp_XYPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_buffered)
        p.drawImage(QPointF(0, 0), bufferedImage());
    else
        paint(p, rect());
    // Drawn over the copied image and not into it, so a moving rubber band leaves the buffer
    // valid.
    paintRubberBand(p);
}

void Tsp_XYPlot::resizeEvent(QResizeEvent *event)
{
    invalidateAll();
    QWidget::resizeEvent(event);
}

void Tsp_XYPlot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        invalidateAll();
    QWidget::changeEvent(event);
}

void Tsp_XYPlot::attachSeries(Tsp_XYDataSeries *series)
{
    if (!m_series.contains(series))
        m_series.append(series);
    seriesPointsChanged(series);
}

void Tsp_XYPlot::detachSeries(Tsp_XYDataSeries *series)
{
    // The automatic ranges are not refitted here; they stay as they are until a fitting series
    // changes.
    m_series.removeAll(series);
    // Its legend row goes with it.
    invalidateAll();
}

void Tsp_XYPlot::attachMarker(Tsp_LineMarker *marker)
{
    if (!m_markers.contains(marker))
        m_markers.append(marker);
    invalidateField();
}

void Tsp_XYPlot::detachMarker(Tsp_LineMarker *marker)
{
    m_markers.removeAll(marker);
    invalidateField();
}

void Tsp_XYPlot::seriesPointsChanged(const Tsp_XYDataSeries *series)
{
    // A series outside the fit would otherwise refit the axes of the others, undoing a zoom.
    // A titled one may come into the legend or leave it, which moves the field.
    if (!series->FitsAxes()) {
        if (series->Title().isEmpty())
            invalidateField();
        else
            invalidateAll();
        return;
    }
    fitAutomaticRanges();
    invalidateAll();
}

void Tsp_XYPlot::fitAutomaticRanges()
{
    // Only these two axes follow the data, X on the bottom and Y on the left.
    for (Side side : {Bottom, Left}) {
        Tsp_Axis &axis = m_axes[side];
        if (!axis.isAutoMin() && !axis.isAutoMax())
            continue;
        bool any = false;
        double lo = 0, hi = 0;
        for (const Tsp_XYDataSeries *series : std::as_const(m_series)) {
            if (!series->FitsAxes())
                continue;
            for (int i = 0; i < series->Count(); ++i) {
                const double v = side == Bottom ? series->GetX(i) : series->GetY(i);
                if (!std::isfinite(v))
                    continue;
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
        }
        if (!any)
            continue;
        // Values from 0 to 10 get a margin of 0.25. Without a span it comes from the value itself:
        // 5 alone gives 4.875 to 5.125, and 0 alone gives -1 to 1.
        double margin = (hi - lo) * kAutoRangeMargin;
        if (margin == 0)
            margin = lo == 0 ? 1 : std::fabs(lo) * kAutoRangeMargin;
        const double min = axis.isAutoMin() ? lo - margin : axis.fMin();
        const double max = axis.isAutoMax() ? hi + margin : axis.fMax();
        // A fixed end may lie beyond the data, such as a minimum of 20 over values up to 10; the
        // old range then stays.
        if (min < max)
            axis.setRangeQuietly(min, max);
    }
}

}
