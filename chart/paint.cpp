/*
 * Works out where the parts of the chart go and paints them. layoutFor turns a rectangle into a
 * Layout (field, ticks, label widths, axis maps and legend box), and the paint methods read that
 * one Layout, so that ticks, labels, grid and trace agree on their pixels. paint draws the frame
 * around the field first and then the field, which can also be repainted alone for a region.
 * Within the field the order of the calls is the stacking order: fill, grid, early markers, trace,
 * late markers. Strokes are shifted or cut differently on the raster and on vector devices.
 */
#include "chart/xyplot.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;
// The legend: the room above and below its rows, and the length of a line's sample.
constexpr int kLegendPadding = 4;
constexpr int kLegendSample = 20;

bool hasVisibleText(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

// The screen is painted aliased and clipped. An SVG keeps no clip, and an SVG or a PDF is
// shown antialiased: off the raster the strokes are placed and cut to give the screen's picture.
bool onRaster(const QPainter &p)
{
    return p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
}

// An aliased stroke lights the pixels its coordinates fall in, so one of odd width at whole
// coordinates fills the pixels right of and below them, where an antialiased one is centred
// on them: off the raster such a stroke moves by half a pixel to cover the same pixels.
QPointF strokeShift(const QPainter &p, int width)
{
    // Width 0 is Qt's one-pixel cosmetic pen and counts as 1 here. Widths 1 and 3 move by half a
    // pixel, width 2 stays where it is.
    return onRaster(p) || std::max(width, 1) % 2 == 0 ? QPointF() : QPointF(0.5, 0.5);
}

// The box the centre of a stroke stays in for all of the stroke to stay in the field.
QRectF strokeBox(const QRect &field, int width)
{
    // QRectF's right edge is left plus width, not the last pixel: a field 100 pixels wide from 0
    // and a stroke of width 2 give a box from 1 to 99.
    const double half = std::max(width, 1) / 2.0;
    return QRectF(field).adjusted(half, half, -half, -half);
}
}

// Cuts the line into the runs that lie in the box. A piece grows as long as the segments end
// inside; it is closed where the line leaves the box, misses it or has a non-finite step, and a
// later segment that enters again starts a new one. A line of fewer than two points gives no
// pieces.
QList<QPolygonF> clipPolyline(const QPolygonF &line, const QRectF &box)
{
    QList<QPolygonF> pieces;
    QPolygonF piece;
    auto flush = [&] {
        if (piece.size() >= 2)
            pieces.append(piece);
        piece.clear();
    };
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1], b = line[i];
        const QPointF d = b - a;
        // The difference is also non-finite when just one end is NaN or infinite, or when two huge
        // finite ends overflow, so this one test keeps all such segments out of the arithmetic
        // below.
        if (!std::isfinite(d.x()) || !std::isfinite(d.y())) {
            flush();
            continue;
        }
        // Liang-Barsky: the segment a + t d lies in the box where every p t <= q.
        double t0 = 0, t1 = 1;
        auto within = [&](double p, double q) {
            // The segment runs parallel to this edge: it never crosses it, and the sign of q tells
            // which side it is on.
            if (p == 0)
                return q >= 0;
            const double t = q / p;
            // A negative p means the segment enters across this edge and raises t0, a positive one
            // that it leaves and lowers t1. From x = -10 with d = 40 and a box from 0 to 20, the
            // left edge gives t0 = 0.25 and the right edge t1 = 0.75, which are x = 0 and x = 20.
            if (p < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!(within(-d.x(), a.x() - box.left()) && within(d.x(), box.right() - a.x())
              && within(-d.y(), a.y() - box.top()) && within(d.y(), box.bottom() - a.y()))) {
            flush();
            continue;
        }
        // Only the first segment of a piece adds its start; the next ones go on from the end
        // already stored.
        if (piece.isEmpty())
            piece << a + t0 * d;
        // An end inside the box is taken as it is, since a + d may round to a slightly different
        // point.
        piece << (t1 < 1 ? a + t1 * d : b);
        if (t1 < 1)
            flush();
    }
    flush();
    return pieces;
}

int Tsp_XYPlot::borderWidth() const
{
    // Two pixels for the two one-pixel rings that paintBorder draws; the two must change together.
    return m_borderStyle == bs_None ? 0 : 2;
}

// The order matters: ticks and labels come first, because their widths decide how much room the
// field loses, and the axis maps come last, because they need the finished field.
Tsp_XYPlot::Layout Tsp_XYPlot::layoutFor(const QRect &rect) const
{
    Layout layout;
    const QFontMetrics fm(font());
    const int b = borderWidth();
    const QRect inner = rect.adjusted(b, b, -b, -b);

    int room[4];
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[side];
        layout.ticks[side] = axis.ticks();
        int r = axis.Margin();
        if (axis.LineAttr().Visible)
            r += axis.LineAttr().Width;
        if (axis.TicksLines())
            r += kTickLength;
        if (!layout.ticks[side].labels.isEmpty()) {
            int widest = 0;
            for (const QString &label : std::as_const(layout.ticks[side].labels)) {
                layout.labelWidths[side].append(fm.horizontalAdvance(label));
                widest = std::max(widest, layout.labelWidths[side].back());
            }
            // Labels beside the field need the widest text, those above or below it one line's
            // height. With a margin of 10, an axis line of 1, tick marks and a widest label of 20,
            // the left side takes 10 + 1 + 4 + 2 + 20 = 37 pixels.
            r += kLabelGap + (side == Left || side == Right ? widest : fm.height());
        }
        room[side] = r;
    }

    // The legend takes a band of its own between the top margin and the field, so that it
    // never hides the trace or the marker.
    const QList<const Tsp_XYLine *> titled = legendLines();
    const int legendHeight = titled.isEmpty() ? 0 : 2 * kLegendPadding + int(titled.size()) * fm.height();

    // QRect's corners are inclusive: with inner.left() at 2 and a room of 37 the field starts at
    // 39 and leaves pixels 2 to 38 free.
    layout.field = QRect(QPoint(inner.left() + room[Left], inner.top() + room[Top] + legendHeight),
                         QPoint(inner.right() - room[Right], inner.bottom() - room[Bottom]));
    // When the room exceeds the rectangle, a width of 0 puts right() just one pixel before left(),
    // so the axis lines drawn from these edges do not turn inside out, and isEmpty() stops
    // paintField.
    if (layout.field.width() < 0)
        layout.field.setWidth(0);
    if (layout.field.height() < 0)
        layout.field.setHeight(0);
    if (!titled.isEmpty() && !layout.field.isEmpty()) {
        int widest = 0;
        for (const Tsp_XYLine *line : titled)
            widest = std::max(widest, fm.horizontalAdvance(line->Title()));
        // From the chart's left edge rather than the field's: the widest titles then fit.
        const int left = inner.left() + kLegendPadding;
        // The width ends at the padding before the inner right edge, so a long title gets less
        // than its full width and paintLegend shortens it.
        const int width = std::min(kLegendSample + 2 * kLabelGap + widest, inner.right() - kLegendPadding - left + 1);
        // The legend starts below the top margin, which holds the caption, and the top axis's
        // labels, ticks and line follow beneath it.
        layout.legend = QRect(left, inner.top() + m_axes[Top].Margin() + kLegendPadding, std::max(width, 0),
                              int(titled.size()) * fm.height());
    }

    const QRect &f = layout.field;
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[side];
        const bool vertical = side == Left || side == Right;
        // Pixel rows grow downwards, so a vertical axis has its minimum at the bottom: in a field
        // of rows 10 to 109 the minimum belongs to row 109 and the maximum to row 10. An inversed
        // axis swaps the two.
        double atMin = vertical ? f.bottom() : f.left();
        double atMax = vertical ? f.top() : f.right();
        if (axis.isInversed())
            std::swap(atMin, atMax);
        layout.maps[side] = AxisMap(axis.fMin(), axis.fMax(), atMin, atMax);
    }
    return layout;
}

void Tsp_XYPlot::paint(QPainter &painter, const QRect &rect) const
{
    if (rect.isEmpty())
        return;
    const Layout layout = layoutFor(rect);
    paintFrame(painter, rect, layout);
    paintField(painter, layout);
}

void Tsp_XYPlot::paintFrame(QPainter &p, const QRect &rect, const Layout &layout) const
{
    // The background has to come first, as it fills everything around the field, including the
    // places of the axes, labels and legend.
    paintBackground(p, rect, layout);
    paintAxes(p, layout);
    paintLabels(p, layout);
    paintCaptions(p, rect, layout);
    paintLegend(p, layout);
    // The border lies outside the field, so drawing it before the field gives the
    // same picture as drawing it last and lets the field be redrawn alone.
    paintBorder(p, rect);
}

void Tsp_XYPlot::paintField(QPainter &p, const Layout &layout, const QRegion &area) const
{
    if (layout.field.isEmpty())
        return;
    p.save();
    // An empty area stands for the whole field, so a caller must not pass an empty region to mean
    // that nothing needs painting. Any other area is cut down to the field.
    const QRegion clip = area.isEmpty() ? QRegion(layout.field) : area & layout.field;
    if (area.isEmpty())
        p.setClipRect(layout.field);
    else
        p.setClipRegion(clip);
    // Source mode only matters for a translucent fill, and an opaque fill is much faster without it.
    if (m_fieldColor.alpha() != 255)
        p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : clip)
        p.fillRect(r, m_fieldColor);
    // The fill may have replaced the old pixels outright, but the strokes that follow have to
    // blend over it, so the mode is set back before them.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintGrid(p, layout);
    paintMarkers(p, layout, Tsp_LineMarker::dmBeforeSeries);
    paintTrace(p, layout);
    paintMarkers(p, layout, Tsp_LineMarker::dmAfterSeries);
    p.restore();
}

void Tsp_XYPlot::paintBackground(QPainter &p, const QRect &rect, const Layout &layout) const
{
    p.save();
    if (m_color.alpha() != 255)
        p.setCompositionMode(QPainter::CompositionMode_Source);
    // The field gets its own fill; filling only around it saves a pass over most pixels.
    for (const QRect &r : QRegion(rect) - QRegion(layout.field))
        p.fillRect(r, m_color);
    p.restore();
}

void Tsp_XYPlot::paintAxes(QPainter &p, const Layout &layout) const
{
    p.save();
    const QRect &f = layout.field;
    auto width = [this](int side) {
        const Tsp_LineAttr a = m_axes[size_t(side)].LineAttr();
        return a.Visible ? a.Width : 0;
    };
    const int wl = width(Left), wb = width(Bottom), wr = width(Right), wt = width(Top);
    // The lines lie just outside the field and reach over their neighbours' widths, so that the
    // corners are filled. Where two of them overlap, the side painted later shows its colour.
    const QRect lines[4] = {
        QRect(QPoint(f.left() - wl, f.top() - wt), QPoint(f.left() - 1, f.bottom() + wb)),
        QRect(QPoint(f.left() - wl, f.bottom() + 1), QPoint(f.right() + wr, f.bottom() + wb)),
        QRect(QPoint(f.right() + 1, f.top() - wt), QPoint(f.right() + wr, f.bottom() + wb)),
        QRect(QPoint(f.left() - wl, f.top() - wt), QPoint(f.right() + wr, f.top() - 1)),
    };
    for (int side = Left; side <= Top; ++side) {
        if (width(side) > 0)
            p.fillRect(lines[side], m_axes[size_t(side)].LineAttr().Color);
    }

    p.setPen(QPen(Qt::black, 1));
    // Set only after the axis lines: those are filled rectangles, which cover the same pixels on
    // every device, while the tick marks are strokes.
    p.translate(strokeShift(p, 1));
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[size_t(side)];
        if (!axis.TicksLines())
            continue;
        const int w = width(side);
        for (double value : layout.ticks[size_t(side)].values) {
            // paintGrid rounds the same way, which keeps a grid line in one row or column with its
            // tick mark.
            const int at = qRound(layout.maps[size_t(side)].toPixel(value));
            switch (side) {
            case Left:
                p.drawLine(f.left() - w - kTickLength, at, f.left() - w - 1, at);
                break;
            case Bottom:
                p.drawLine(at, f.bottom() + w + 1, at, f.bottom() + w + kTickLength);
                break;
            case Right:
                p.drawLine(f.right() + w + 1, at, f.right() + w + kTickLength, at);
                break;
            case Top:
                p.drawLine(at, f.top() - w - kTickLength, at, f.top() - w - 1);
                break;
            }
        }
    }
    p.restore();
}

void Tsp_XYPlot::paintLabels(QPainter &p, const Layout &layout) const
{
    p.save();
    p.setFont(font());
    p.setPen(Qt::black);
    const QFontMetrics fm(font());
    const int h = fm.height();
    const QRect &f = layout.field;
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[size_t(side)];
        const TickSet &ticks = layout.ticks[size_t(side)];
        // The same parts as in layoutFor's room, without the margin; if the two sums differ,
        // labels run into the tick marks or the margin.
        const int offset
            = (axis.LineAttr().Visible ? axis.LineAttr().Width : 0) + (axis.TicksLines() ? kTickLength : 0) + kLabelGap;
        // Runs over the labels and not the values, because an axis may have ticks without labels;
        // where there are labels, label i belongs to value i.
        for (int i = 0; i < ticks.labels.size(); ++i) {
            const int at = qRound(layout.maps[size_t(side)].toPixel(ticks.values[i]));
            const QString &label = ticks.labels[i];
            const int w = layout.labelWidths[size_t(side)][i];
            QRect box;
            switch (side) {
            case Left:
                box = QRect(f.left() - offset - w, at - h / 2, w, h);
                break;
            case Bottom:
                box = QRect(at - w / 2, f.bottom() + 1 + offset, w, h);
                break;
            case Right:
                box = QRect(f.right() + 1 + offset, at - h / 2, w, h);
                break;
            case Top:
                box = QRect(at - w / 2, f.top() - offset - h, w, h);
                break;
            }
            // drawText at a point takes the baseline, hence the ascent, and neither wraps nor cuts
            // the label to its box.
            p.drawText(QPoint(box.left(), box.top() + fm.ascent()), label);
        }
    }
    p.restore();
}

void Tsp_XYPlot::paintCaptions(QPainter &p, const QRect &rect, const Layout &layout) const
{
    p.save();
    p.setPen(Qt::black);
    const QRect &f = layout.field;
    const int b = borderWidth();
    const QFontMetrics fm(font());

    const Tsp_Axis &top = m_axes[Top];
    if (hasVisibleText(top.Caption())) {
        p.setFont(font());
        const QRect band(f.left(), rect.top() + b, f.width(), top.Margin());
        // TextDontClip shows a caption in full even when it is larger than the margin it is
        // centred in.
        p.drawText(band, Qt::AlignCenter | Qt::TextDontClip, top.Caption());
    }

    const Tsp_Axis &bottom = m_axes[Bottom];
    if (hasVisibleText(bottom.Caption())) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        // The + 1 makes up for the inclusive bottom(): with rect.bottom() at 199, a border of 2
        // and a margin of 20 the band covers rows 178 to 197.
        const int marginTop = rect.bottom() - b - bottom.Margin() + 1;
        const QRect band(f.left(), marginTop, f.width(), bottom.Margin());
        p.drawText(band, Qt::AlignCenter | Qt::TextDontClip, bottom.Caption());
    }
    p.restore();
}

void Tsp_XYPlot::paintGrid(QPainter &p, const Layout &layout) const
{
    p.save();
    p.translate(strokeShift(p, 1));
    const QRect &f = layout.field;
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[size_t(side)];
        if (!axis.GridAttr().Visible)
            continue;
        p.setPen(QPen(axis.GridAttr().Color, 1));
        // The grid follows the tick values whether or not the axis draws its tick marks.
        for (double value : layout.ticks[size_t(side)].values) {
            const int at = qRound(layout.maps[size_t(side)].toPixel(value));
            if (side == Left || side == Right)
                p.drawLine(f.left(), at, f.right(), at);
            else
                p.drawLine(at, f.top(), at, f.bottom());
        }
    }
    p.restore();
}

void Tsp_XYPlot::paintMarkers(QPainter &p, const Layout &layout, int whenDraw) const
{
    const QRect &f = layout.field;
    for (const Tsp_LineMarker *marker : m_markers) {
        if (!marker->Visible() || marker->WhenDraw() != whenDraw)
            continue;
        const bool horizontal = marker->orientation() == Tsp_LineMarker::loHorizontal;
        // A horizontal marker's position is a value on the left axis, a vertical one's a value on
        // the bottom axis; the right and top axes play no part.
        const AxisMap &map = layout.maps[horizontal ? Left : Bottom];
        if (!map.contains(marker->Position()))
            continue;
        const int at = qRound(map.toPixel(marker->Position()));
        p.save();
        p.setPen(marker->Pen());
        // The shift depends on each marker's own pen width, so it is undone by the restore before
        // the next marker.
        p.translate(strokeShift(p, marker->Pen().width()));
        if (horizontal)
            p.drawLine(f.left(), at, f.right(), at);
        else
            p.drawLine(at, f.top(), at, f.bottom());
        p.restore();
    }
}

void Tsp_XYPlot::paintTrace(QPainter &p, const Layout &layout) const
{
    // Every line is scaled by the bottom and left axes alone.
    const AxisMap &xMap = layout.maps[Bottom];
    const AxisMap &yMap = layout.maps[Left];
    QPolygonF points;
    for (const Tsp_XYDataSeries *series : m_series) {
        const auto *line = qobject_cast<const Tsp_XYLine *>(series);
        if (!line || !line->LineAttr().Visible || line->Count() < 2)
            continue;
        points.resize(line->Count());
        for (int i = 0; i < line->Count(); ++i)
            points[i] = QPointF(xMap.toPixel(line->GetX(i)), yMap.toPixel(line->GetY(i)));
        p.save();
        const Tsp_LineAttr attr = line->LineAttr();
        p.setPen(QPen(attr.Color, attr.Width, attr.Style));
        // The raster keeps the painter's clip: a cut segment would start from a rounded
        // point and move pixels all along its length.
        if (onRaster(p)) {
            p.drawPolyline(points);
        } else {
            for (const QPolygonF &piece : clipPolyline(points, strokeBox(layout.field, attr.Width)))
                p.drawPolyline(piece);
        }
        p.restore();
    }
}

QList<const Tsp_XYLine *> Tsp_XYPlot::legendLines() const
{
    // The line drawn last lies on top and is named first.
    QList<const Tsp_XYLine *> lines;
    for (auto it = m_series.crbegin(); it != m_series.crend(); ++it) {
        const auto *line = qobject_cast<const Tsp_XYLine *>(*it);
        // The same conditions as in paintTrace, plus a title, so the legend names no line that is
        // not drawn.
        if (line && line->LineAttr().Visible && line->Count() >= 2 && !line->Title().isEmpty())
            lines.append(line);
    }
    return lines;
}

QRect Tsp_XYPlot::legendRect() const
{
    return layoutFor(rect()).legend;
}

void Tsp_XYPlot::paintLegend(QPainter &p, const Layout &layout) const
{
    const QRect &box = layout.legend;
    if (box.isEmpty())
        return;
    p.save();
    p.setFont(font());
    const QFontMetrics fm(font());
    // The same sum as in layoutFor's legend width, so the widest title just fits: a box 124 pixels
    // wide leaves 100 for the text.
    const int textLeft = box.left() + kLegendSample + 2 * kLabelGap;
    int top = box.top();
    // The box was sized from this same list, so the lines must not change between layoutFor and
    // this call.
    for (const Tsp_XYLine *line : legendLines()) {
        const Tsp_LineAttr attr = line->LineAttr();
        const int width = std::max(attr.Width, 1);
        // A filled rectangle rather than a stroke, so that screen, SVG and PDF place it alike.
        p.fillRect(QRect(box.left(), top + fm.height() / 2 - width / 2, kLegendSample, width), attr.Color);
        p.setPen(Qt::black);
        // Only a title wider than the chart is cut short.
        const int room = box.right() - textLeft + 1;
        const QString &title = line->Title();
        p.drawText(QPoint(textLeft, top + fm.ascent()),
                   fm.horizontalAdvance(title) > room ? fm.elidedText(title, Qt::ElideRight, room) : title);
        top += fm.height();
    }
    p.restore();
}

void Tsp_XYPlot::paintBorder(QPainter &p, const QRect &rect) const
{
    if (m_borderStyle == bs_None)
        return;
    p.save();
    auto ring = [&p](const QRect &r, const QColor &color) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
    };
    ring(rect, Qt::black);
    // The inner ring makes a bold border two black pixels thick; any other visible style gets a
    // white line inside the black one.
    ring(rect.adjusted(1, 1, -1, -1), m_borderStyle == bs_BoldRect ? Qt::black : Qt::white);
    p.restore();
}

}
