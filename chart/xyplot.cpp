#include "chart/xyplot.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;
// A rubber band narrower or lower than this many pixels is taken as a slip of the hand.
constexpr int kMinZoomPixels = 5;
// Share of the data's span added at each automatic end so that no point lies on the edge.
constexpr double kAutoRangeMargin = 0.025;
const QString kSvgMime = QStringLiteral("image/svg+xml");

// QRect::normalized() shifts swapped edges by a pixel; a band needs both corners exactly.
QRect spannedRect(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool hasVisibleText(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}
}

void Tsp_Axis::changed()
{
    m_plot->invalidateAll();
}

void Tsp_Axis::setSFlags(Flags flags)
{
    m_flags = flags;
    changed();
}

void Tsp_Axis::setup(const AxisSetup &setup)
{
    m_flags = setup.SFlags;
    m_min = setup.fMin;
    m_max = setup.fMax;
    m_ticksCount = setup.TicksCount;
    m_labelFormat = setup.LabelFormat;
    m_lineAttr = setup.LineAttr;
    m_gridAttr = setup.GridAttr;
    m_margin = setup.Margin;
    changed();
}

void Tsp_Axis::setMin(double min)
{
    m_min = min;
    changed();
}

void Tsp_Axis::setMax(double max)
{
    m_max = max;
    changed();
}

void Tsp_Axis::setMinMax(double min, double max)
{
    m_min = min;
    m_max = max;
    changed();
}

void Tsp_Axis::setTicksCount(int count)
{
    m_ticksCount = count;
    changed();
}

void Tsp_Axis::setLabelFormat(const QString &picture)
{
    m_labelFormat = picture;
    changed();
}

void Tsp_Axis::setLineAttr(const Tsp_LineAttr &attr)
{
    m_lineAttr = attr;
    changed();
}

void Tsp_Axis::setGridAttr(const Tsp_GridAttr &attr)
{
    m_gridAttr = attr;
    m_plot->invalidateField();
}

void Tsp_Axis::setGridVisible(bool visible)
{
    m_gridAttr.Visible = visible;
    m_plot->invalidateField();
}

void Tsp_Axis::setMargin(int margin)
{
    m_margin = margin;
    changed();
}

void Tsp_Axis::setCaption(const QString &caption)
{
    m_caption = caption;
    changed();
}

TickSet Tsp_Axis::ticks() const
{
    return placeTicks(m_min, m_max, m_ticksCount, isNoTicksLabel(), m_labelFormat);
}

Tsp_XYPlot::Tsp_XYPlot(QWidget *parent)
    : QWidget(parent), m_axes{Tsp_Axis(this), Tsp_Axis(this), Tsp_Axis(this), Tsp_Axis(this)}
{
    m_axes[Left].m_flags = Tsp_Axis::Vertical;
    m_axes[Right].m_flags = Tsp_Axis::Vertical | Tsp_Axis::OuterSide;
    m_axes[Top].m_flags = Tsp_Axis::OuterSide;
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Tsp_XYPlot::~Tsp_XYPlot()
{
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

int Tsp_XYPlot::borderWidth() const
{
    return m_borderStyle == bs_None ? 0 : 2;
}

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
            r += kLabelGap + (side == Left || side == Right ? widest : fm.height());
        }
        room[side] = r;
    }

    layout.field = QRect(QPoint(inner.left() + room[Left], inner.top() + room[Top]),
                         QPoint(inner.right() - room[Right], inner.bottom() - room[Bottom]));
    if (layout.field.width() < 0)
        layout.field.setWidth(0);
    if (layout.field.height() < 0)
        layout.field.setHeight(0);

    const QRect &f = layout.field;
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[side];
        const bool vertical = side == Left || side == Right;
        double atMin = vertical ? f.bottom() : f.left();
        double atMax = vertical ? f.top() : f.right();
        if (axis.isInversed())
            std::swap(atMin, atMax);
        layout.maps[side] = AxisMap(axis.fMin(), axis.fMax(), atMin, atMax);
    }
    return layout;
}

QRect Tsp_XYPlot::fieldRect() const
{
    return layoutFor(rect()).field;
}

AxisMap Tsp_XYPlot::axisMap(const Tsp_Axis *axis) const
{
    return layoutFor(rect()).maps[size_t(axis - m_axes.data())];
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
    paintBackground(p, rect, layout);
    paintAxes(p, layout);
    paintLabels(p, layout);
    paintCaptions(p, rect, layout);
    // The border lies outside the field, so drawing it before the field gives the
    // same picture as drawing it last and lets the field be redrawn alone.
    paintBorder(p, rect);
}

void Tsp_XYPlot::paintField(QPainter &p, const Layout &layout, const QRegion &area) const
{
    if (layout.field.isEmpty())
        return;
    p.save();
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
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[size_t(side)];
        if (!axis.TicksLines())
            continue;
        const int w = width(side);
        for (double value : layout.ticks[size_t(side)].values) {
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
        const int offset = (axis.LineAttr().Visible ? axis.LineAttr().Width : 0)
                + (axis.TicksLines() ? kTickLength : 0) + kLabelGap;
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
        p.drawText(band, Qt::AlignCenter | Qt::TextDontClip, top.Caption());
    }

    const Tsp_Axis &bottom = m_axes[Bottom];
    if (hasVisibleText(bottom.Caption())) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const int marginTop = rect.bottom() - b - bottom.Margin() + 1;
        const QRect band(f.left(), marginTop, f.width(), bottom.Margin());
        p.drawText(band, Qt::AlignCenter | Qt::TextDontClip, bottom.Caption());
    }
    p.restore();
}

void Tsp_XYPlot::paintGrid(QPainter &p, const Layout &layout) const
{
    p.save();
    const QRect &f = layout.field;
    for (int side = Left; side <= Top; ++side) {
        const Tsp_Axis &axis = m_axes[size_t(side)];
        if (!axis.GridAttr().Visible)
            continue;
        p.setPen(QPen(axis.GridAttr().Color, 1));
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
    p.save();
    const QRect &f = layout.field;
    for (const Tsp_LineMarker *marker : m_markers) {
        if (!marker->Visible() || marker->WhenDraw() != whenDraw)
            continue;
        const bool horizontal = marker->orientation() == Tsp_LineMarker::loHorizontal;
        const AxisMap &map = layout.maps[horizontal ? Left : Bottom];
        if (!map.contains(marker->Position()))
            continue;
        const int at = qRound(map.toPixel(marker->Position()));
        p.setPen(marker->Pen());
        if (horizontal)
            p.drawLine(f.left(), at, f.right(), at);
        else
            p.drawLine(at, f.top(), at, f.bottom());
    }
    p.restore();
}

void Tsp_XYPlot::paintTrace(QPainter &p, const Layout &layout) const
{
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
        p.drawPolyline(points);
        p.restore();
    }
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
    ring(rect.adjusted(1, 1, -1, -1), m_borderStyle == bs_BoldRect ? Qt::black : Qt::white);
    p.restore();
}

const QImage &Tsp_XYPlot::bufferedImage()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qCeil(width() * dpr), qCeil(height() * dpr));
    if (m_buffer.size() != pixels || m_buffer.devicePixelRatio() != dpr) {
        m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_buffer.setDevicePixelRatio(dpr);
        m_frameDirty = true;
    }
    if (m_buffer.isNull() || !(m_frameDirty || m_fieldDirty || !m_dirtyBands.isEmpty()))
        return m_buffer;

    // The painter must end before the image is handed out, or handing it out copies it.
    {
        QPainter p(&m_buffer);
        if (m_frameDirty) {
            m_bufferLayout = layoutFor(rect());
            paintFrame(p, rect(), m_bufferLayout);
        }
        paintField(p, m_bufferLayout, m_frameDirty || m_fieldDirty ? QRegion() : m_dirtyBands);
    }
    m_frameDirty = m_fieldDirty = false;
    m_dirtyBands = QRegion();
    return m_buffer;
}

bool Tsp_XYPlot::CopyToClipboardMetafile()
{
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(size());
    generator.setViewBox(rect());
    {
        QPainter p(&generator);
        paint(p, rect());
    }

    auto *mime = new QMimeData;
    mime->setData(kSvgMime, svg.data());
    const qreal dpr = devicePixelRatioF();
    QImage image(qCeil(width() * dpr), qCeil(height() * dpr), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.setDevicePixelRatio(dpr);
        QPainter p(&image);
        paint(p, rect());
        p.end();
        mime->setImageData(image);
    }

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        delete mime;
        return false;
    }
    clipboard->setMimeData(mime);
    const QMimeData *now = clipboard->mimeData();
    return now && now->hasFormat(kSvgMime);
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
    const int reach = marker->Pen().width() + 1;
    const QRect &f = layout.field;
    return horizontal ? QRect(f.left(), at - reach, f.width(), 2 * reach + 1)
                      : QRect(at - reach, f.top(), 2 * reach + 1, f.height());
}

void Tsp_XYPlot::invalidateMarker(const Tsp_LineMarker *marker)
{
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

    if (m_gesture == Gesture::RubberBand && m_lastPos != m_pressPos) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(spannedRect(m_pressPos, m_lastPos));
    }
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
    seriesPointsChanged();
}

void Tsp_XYPlot::detachSeries(Tsp_XYDataSeries *series)
{
    m_series.removeAll(series);
    invalidateField();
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

void Tsp_XYPlot::seriesPointsChanged()
{
    fitAutomaticRanges();
    invalidateAll();
}

void Tsp_XYPlot::fitAutomaticRanges()
{
    for (Side side : {Bottom, Left}) {
        Tsp_Axis &axis = m_axes[side];
        if (!axis.isAutoMin() && !axis.isAutoMax())
            continue;
        bool any = false;
        double lo = 0, hi = 0;
        for (const Tsp_XYDataSeries *series : std::as_const(m_series)) {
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
        double margin = (hi - lo) * kAutoRangeMargin;
        if (margin == 0)
            margin = lo == 0 ? 1 : std::fabs(lo) * kAutoRangeMargin;
        const double min = axis.isAutoMin() ? lo - margin : axis.fMin();
        const double max = axis.isAutoMax() ? hi + margin : axis.fMax();
        if (min < max)
            axis.setRangeQuietly(min, max);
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
    if (!m_saved)
        m_saved = ranges();
}

void Tsp_XYPlot::beginGesture(QMouseEvent *event)
{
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
    beginGesture(event);
    emit doubleClicked();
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
            const double shift = vertical ? map.toValue(m_lastPos.y()) - map.toValue(pos.y())
                                          : map.toValue(m_lastPos.x()) - map.toValue(pos.x());
            r[size_t(side)].first += shift;
            r[size_t(side)].second += shift;
        }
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
        if (!self)
            return;
    }
    finishGesture(pos);
}

void Tsp_XYPlot::finishGesture(const QPoint &pos)
{
    const Gesture gesture = m_gesture;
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
            m_saved.reset();
        }
        return;
    }
    if (std::abs(moved.x()) < kMinZoomPixels || std::abs(moved.y()) < kMinZoomPixels)
        return;

    const Layout layout = layoutFor(rect());
    const QRect band = spannedRect(m_pressPos, pos) & layout.field;
    if (band.width() < kMinZoomPixels || band.height() < kMinZoomPixels)
        return;
    saveRangesOnce();
    Ranges r = ranges();
    for (int side = Left; side <= Top; ++side) {
        const AxisMap &map = layout.maps[size_t(side)];
        const bool vertical = side == Left || side == Right;
        const double a = vertical ? map.toValue(band.top()) : map.toValue(band.left());
        const double b = vertical ? map.toValue(band.bottom()) : map.toValue(band.right());
        r[size_t(side)] = {std::min(a, b), std::max(a, b)};
    }
    setRanges(r);
}

Tsp_XYDataSeries::Tsp_XYDataSeries(QObject *parent) : QObject(parent) {}

Tsp_XYDataSeries::~Tsp_XYDataSeries()
{
    if (m_plot)
        m_plot->detachSeries(this);
}

void Tsp_XYDataSeries::setPlot(Tsp_XYPlot *plot)
{
    if (m_plot == plot)
        return;
    if (m_plot)
        m_plot->detachSeries(this);
    m_plot = plot;
    if (m_plot)
        m_plot->attachSeries(this);
}

void Tsp_XYDataSeries::Clear()
{
    m_x.clear();
    m_y.clear();
    if (m_plot)
        m_plot->seriesPointsChanged();
}

void Tsp_XYDataSeries::AddXYArrays(const double *x, const double *y, int count)
{
    if (count <= 0)
        return;
    m_x.insert(m_x.end(), x, x + count);
    m_y.insert(m_y.end(), y, y + count);
    if (m_plot)
        m_plot->seriesPointsChanged();
}

void Tsp_XYDataSeries::redraw()
{
    if (m_plot)
        m_plot->invalidateField();
}

void Tsp_XYLine::setLineAttr(const Tsp_LineAttr &attr)
{
    m_lineAttr = attr;
    redraw();
}

void Tsp_XYLine::setLineWidth(int width)
{
    m_lineAttr.Width = width;
    redraw();
}

Tsp_LineMarker::Tsp_LineMarker(QObject *parent) : QObject(parent) {}

Tsp_LineMarker::~Tsp_LineMarker()
{
    if (m_plot)
        m_plot->detachMarker(this);
}

void Tsp_LineMarker::setPlot(Tsp_XYPlot *plot)
{
    if (m_plot == plot)
        return;
    if (m_plot)
        m_plot->detachMarker(this);
    m_plot = plot;
    if (m_plot)
        m_plot->attachMarker(this);
}

void Tsp_LineMarker::setOrientation(Orientation orientation)
{
    m_orientation = orientation;
    redraw();
}

void Tsp_LineMarker::setWhenDraw(WhenDrawMode mode)
{
    m_whenDraw = mode;
    redraw();
}

void Tsp_LineMarker::setPen(const QPen &pen)
{
    m_pen = pen;
    redraw();
}

void Tsp_LineMarker::setPosition(double position)
{
    moveLine([&] { m_position = position; });
}

void Tsp_LineMarker::setVisible(bool visible)
{
    moveLine([&] { m_visible = visible; });
}

void Tsp_LineMarker::moveLine(const std::function<void()> &change)
{
    if (m_plot)
        m_plot->invalidateMarker(this);
    change();
    if (m_plot)
        m_plot->invalidateMarker(this);
}

void Tsp_LineMarker::redraw()
{
    if (m_plot)
        m_plot->invalidateField();
}
