#pragma once

#include "chart/xyplot.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextItem>
#include <QTransform>
#include <QXmlStreamReader>
#include <QtTest>

#include <climits>
#include <functional>
#include <initializer_list>

// A picture's comparison with the screen on what it promises: its texts by what they
// say, where they stand and the face they are set in; the chart's lines as the same
// lines, cut to the field; every other pixel the screen's.

// One text of a picture: what it says, where its baseline starts, and its face.
struct PictureText
{
    QString text;
    QPointF at;
    QString family;
    qreal pixelSize = 0;
    bool bold = false;
};

// An SVG keeps six significant digits of a coordinate: a hundredth of a pixel in a chart.
inline bool samePlace(QPointF a, QPointF b)
{
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01;
}

inline bool operator==(const PictureText &a, const PictureText &b)
{
    return a.text == b.text && samePlace(a.at, b.at) && a.family == b.family && qAbs(a.pixelSize - b.pixelSize) < 0.01
        && a.bold == b.bold;
}

inline char *toString(const PictureText &t)
{
    return qstrdup(qPrintable(QStringLiteral("\"%1\" at (%2, %3) in %4 %5 px%6")
                                  .arg(t.text)
                                  .arg(t.at.x())
                                  .arg(t.at.y())
                                  .arg(t.family)
                                  .arg(t.pixelSize)
                                  .arg(t.bold ? QStringLiteral(" bold") : QString())));
}

// A line of the chart as stroked: its points in pixels, colour and width.
struct StrokedLine
{
    QPolygonF points;
    QColor colour;
    int width = 1;
};

namespace svgpicture {

using TextSink = std::function<void(const QPointF &, const QTextItem &)>;
// Told each polyline with the pen it is drawn with, in device pixels; true keeps it off the image.
using PolylineFilter = std::function<bool(const QPolygonF &, const QPen &)>;

// A paint engine that draws what it is handed on an image with a painter of its own,
// with the painter's hints, except that texts go to a sink and polylines may be held back.
class FilteringEngine : public QPaintEngine
{
public:
    FilteringEngine(QImage *image, TextSink onText, PolylineFilter holdBack)
        : QPaintEngine(AllFeatures)
        , m_image(image)
        , m_onText(std::move(onText))
        , m_holdBack(std::move(holdBack))
    {}

    bool begin(QPaintDevice *) override
    {
        if (m_image)
            m_out.begin(m_image);
        return true;
    }
    bool end() override
    {
        if (m_out.isActive())
            m_out.end();
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags dirty = s.state();
        if (dirty & DirtyTransform)
            m_transform = s.transform();
        if (dirty & DirtyPen)
            m_pen = s.pen();
        if (!m_out.isActive())
            return;
        if (dirty & DirtyPen)
            m_out.setPen(s.pen());
        if (dirty & DirtyBrush)
            m_out.setBrush(s.brush());
        if (dirty & DirtyBrushOrigin)
            m_out.setBrushOrigin(s.brushOrigin());
        if (dirty & DirtyBackground)
            m_out.setBackground(s.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            m_out.setBackgroundMode(s.backgroundMode());
        if (dirty & DirtyTransform)
            m_out.setTransform(s.transform());
        if (dirty & DirtyClipRegion)
            m_out.setClipRegion(s.clipRegion(), s.clipOperation());
        if (dirty & DirtyClipPath)
            m_out.setClipPath(s.clipPath(), s.clipOperation());
        if (dirty & DirtyClipEnabled)
            m_out.setClipping(s.isClipEnabled());
        if (dirty & DirtyHints)
            m_out.setRenderHints(s.renderHints());
        if (dirty & DirtyCompositionMode)
            m_out.setCompositionMode(s.compositionMode());
        if (dirty & DirtyOpacity)
            m_out.setOpacity(s.opacity());
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode) {
            if (m_holdBack && m_holdBack(m_transform.map(QPolygonF(QList<QPointF>(points, points + count))), m_pen))
                return;
            if (m_out.isActive())
                m_out.drawPolyline(points, count);
        } else if (m_out.isActive()) {
            m_out.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }
    void drawPath(const QPainterPath &path) override
    {
        if (m_out.isActive())
            m_out.drawPath(path);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        if (m_out.isActive())
            m_out.drawRects(rects, count);
    }
    void drawLines(const QLineF *lines, int count) override
    {
        if (m_out.isActive())
            m_out.drawLines(lines, count);
    }
    void drawEllipse(const QRectF &r) override
    {
        if (m_out.isActive())
            m_out.drawEllipse(r);
    }
    void drawPoints(const QPointF *points, int count) override
    {
        if (m_out.isActive())
            m_out.drawPoints(points, count);
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        if (m_out.isActive())
            m_out.drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags flags) override
    {
        if (m_out.isActive())
            m_out.drawImage(r, image, sr, flags);
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        if (m_onText)
            m_onText(m_transform.map(p), item);
    }

private:
    QImage *m_image;
    TextSink m_onText;
    PolylineFilter m_holdBack;
    QPainter m_out;
    QTransform m_transform;
    QPen m_pen;
};

// A device of a given size at 96 dpi, painted through a FilteringEngine.
class FilteringDevice : public QPaintDevice
{
public:
    FilteringDevice(QSize size, QImage *image, TextSink onText, PolylineFilter holdBack = {})
        : m_size(size)
        , m_engine(image, std::move(onText), std::move(holdBack))
    {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / 96);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / 96);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable FilteringEngine m_engine;
};

inline QTransform transformAttribute(QStringView attribute)
{
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    const QRegularExpressionMatch m = matrix.match(attribute);
    const QStringList v = m.captured(1).split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
    if (v.size() != 6)
        return QTransform();
    return QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                      v[5].toDouble());
}

// The first family of a CSS list: "'DejaVu Sans', 'Arial', sans-serif" names DejaVu Sans.
inline QString firstFamily(const QString &list)
{
    QString first = list.section(u',', 0, 0).trimmed();
    if (first.size() >= 2 && (first.front() == u'\'' || first.front() == u'"'))
        first = first.mid(1, first.size() - 2);
    return first.replace(QStringLiteral("\\'"), QStringLiteral("'"));
}

} // namespace svgpicture

// Draws a whole picture into a painter, at the origin of the picture's size.
using Painting = std::function<void(QPainter &)>;

// A picture as a size and its drawing: the chart alone, or more with the chart at its top left.
struct WholePicture
{
    QSize size;
    Painting paint;
};

inline WholePicture chartAlone(const chart::Tsp_XYPlot &plot)
{
    return {plot.size(), [&plot](QPainter &p) { plot.paint(p, plot.rect()); }};
}

// Each text the picture's drawing draws, as the screen gets it, in its order.
inline void forEachPaintedText(const WholePicture &picture, const svgpicture::TextSink &onText)
{
    svgpicture::FilteringDevice device(picture.size, nullptr, onText);
    QPainter painter(&device);
    picture.paint(painter);
}

// The texts of the picture as the screen draws them, in the face the screen shows.
inline QList<PictureText> paintedTexts(const WholePicture &picture)
{
    QList<PictureText> texts;
    forEachPaintedText(picture, [&](const QPointF &at, const QTextItem &item) {
        const QFontInfo face(item.font());
        texts.append({item.text(), at, face.family(), qreal(face.pixelSize()), item.font().bold()});
    });
    return texts;
}

inline QList<PictureText> paintedTexts(const chart::Tsp_XYPlot &plot)
{
    return paintedTexts(chartAlone(plot));
}

// Where the screen's texts put ink: each text's bounds in its font, a pixel wider all
// round for what antialiasing spreads.
inline QRegion textArea(const WholePicture &picture)
{
    QRegion area;
    forEachPaintedText(picture, [&](const QPointF &at, const QTextItem &item) {
        area += QFontMetricsF(item.font())
                    .boundingRect(item.text())
                    .translated(at)
                    .toAlignedRect()
                    .adjusted(-1, -1, 1, 1);
    });
    return area;
}

// The chart's lines as the screen strokes them, each series' points on the field's
// scales, cut where they leave the field so that all of a stroke's width stays inside:
// what a picture drawn off the screen must hold.
inline QList<StrokedLine> strokedLines(chart::Tsp_XYPlot &plot, const QList<const chart::Tsp_XYLine *> &lines)
{
    const chart::AxisMap x = plot.axisMap(plot.BottomAxis()), y = plot.axisMap(plot.LeftAxis());
    QList<StrokedLine> stroked;
    for (const chart::Tsp_XYLine *line : lines) {
        const chart::Tsp_LineAttr attr = line->LineAttr();
        if (!attr.Visible || line->Count() < 2)
            continue;
        QPolygonF points;
        for (int i = 0; i < line->Count(); ++i)
            points << QPointF(x.toPixel(line->GetX(i)), y.toPixel(line->GetY(i)));
        const double half = std::max(attr.Width, 1) / 2.0;
        const QRectF inside = QRectF(plot.fieldRect()).adjusted(half, half, -half, -half);
        for (const QPolygonF &piece : chart::clipPolyline(points, inside))
            stroked.append({piece, attr.Color, attr.Width});
    }
    return stroked;
}

// What an SVG draws, read as a viewer reads it.
struct SvgPicture
{
    // Empty when the file is well-formed XML.
    QString error;
    QList<PictureText> texts;
    // Of the lines expected in it, those it does not draw.
    QList<StrokedLine> missingLines;
    // Everything else it draws, antialiased at its own size as a viewer draws it.
    QImage shapes;
};

// Reads the texts from the SVG's elements and draws the rest; the expected lines are
// taken out of the drawing where it strokes them, to the hundredth of a pixel.
inline SvgPicture readSvg(const QByteArray &svg, QSize size, QList<StrokedLine> lines = {})
{
    SvgPicture picture;
    QXmlStreamReader xml(svg);
    QList<QTransform> transforms{QTransform()};
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            transforms.removeLast();
        } else if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            transforms.append(svgpicture::transformAttribute(a.value(QLatin1String("transform"))) * transforms.last());
            const QString family = a.value(QLatin1String("font-family")).toString();
            if (xml.name() == QLatin1String("text")) {
                const QPointF at(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble());
                const QPointF mapped = transforms.last().map(at);
                const qreal pixelSize = a.value(QLatin1String("font-size")).toDouble();
                const bool bold = a.value(QLatin1String("font-weight")).toInt() >= 600;
                picture.texts.append({xml.readElementText(QXmlStreamReader::IncludeChildElements), mapped,
                                      svgpicture::firstFamily(family), pixelSize, bold});
                transforms.removeLast();
            }
        }
    }
    if (xml.hasError()) {
        picture.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return picture;
    }

    picture.shapes = QImage(size, QImage::Format_ARGB32);
    picture.shapes.fill(Qt::transparent);
    const auto strokesALine = [&](const QPolygonF &drawn, const QPen &pen) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const StrokedLine &line = lines[i];
            if (line.points.size() != drawn.size() || pen.color() != line.colour || pen.widthF() != line.width)
                continue;
            if (std::equal(drawn.cbegin(), drawn.cend(), line.points.cbegin(), samePlace)) {
                lines.removeAt(i);
                return true;
            }
        }
        return false;
    };
    svgpicture::FilteringDevice device(size, &picture.shapes, {}, strokesALine);
    QSvgRenderer renderer(svg);
    QPainter painter(&device);
    renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
    painter.end();
    picture.missingLines = lines;
    return picture;
}

// What the screen shows of a chart, taken with its lines and without them.
struct ScreenPicture
{
    QImage withLines;
    QImage withoutLines;
    // The legend, which names the lines and goes with them.
    QRect legend;
    QRegion textArea;
    QList<PictureText> texts;
    QList<StrokedLine> lines;
};

// `grab` takes the screen's picture at one device pixel per pixel, all of `whole` when the
// picture has more than the chart.
inline ScreenPicture screenPicture(chart::Tsp_XYPlot &plot, std::initializer_list<chart::Tsp_XYLine *> lines,
                                   const std::function<QImage()> &grab, const WholePicture &whole)
{
    ScreenPicture screen{
        grab().convertToFormat(QImage::Format_ARGB32),   {}, plot.legendRect(), textArea(whole), paintedTexts(whole),
        strokedLines(plot, {lines.begin(), lines.end()})};
    QList<chart::Tsp_LineAttr> attrs;
    for (chart::Tsp_XYLine *line : lines) {
        attrs.append(line->LineAttr());
        // Clear, not invisible: an invisible line would leave the legend and move the field.
        chart::Tsp_LineAttr hidden = attrs.last();
        hidden.Color = Qt::transparent;
        line->setLineAttr(hidden);
    }
    screen.withoutLines = grab().convertToFormat(QImage::Format_ARGB32);
    for (chart::Tsp_XYLine *line : lines)
        line->setLineAttr(attrs.takeFirst());
    return screen;
}

inline ScreenPicture screenPicture(chart::Tsp_XYPlot &plot, std::initializer_list<chart::Tsp_XYLine *> lines,
                                   const std::function<QImage()> &grab)
{
    return screenPicture(plot, lines, grab, chartAlone(plot));
}

// The pixels in which a picture's shapes differ from the screen, apart from where the
// screen draws text. Where the lines run, the shapes show what the screen has under
// them; the legend, drawn over the lines, as the screen shows it.
inline int differingPixels(const SvgPicture &picture, const ScreenPicture &screen)
{
    if (picture.shapes.size() != screen.withLines.size() || screen.withoutLines.size() != screen.withLines.size())
        return screen.withLines.width() * screen.withLines.height();
    int differing = 0;
    for (int y = 0; y < picture.shapes.height(); ++y) {
        for (int x = 0; x < picture.shapes.width(); ++x) {
            const QImage &expected = screen.legend.contains(x, y) ? screen.withLines : screen.withoutLines;
            differing += picture.shapes.pixel(x, y) != expected.pixel(x, y) && !screen.textArea.contains(QPoint(x, y));
        }
    }
    return differing;
}

// Fails the test unless the SVG is the screen's picture.
inline void compareWithScreen(const QByteArray &svg, const ScreenPicture &screen)
{
    const SvgPicture picture = readSvg(svg, screen.withLines.size(), screen.lines);
    QVERIFY2(picture.error.isEmpty(), qPrintable(picture.error));
    QCOMPARE(picture.texts, screen.texts);
    QCOMPARE(picture.missingLines.size(), 0);
    QCOMPARE(differingPixels(picture, screen), 0);
}
