#include "chart/emf.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace chart {

namespace {
// Record types, stock objects and the constants of the metafile's fields.
namespace Rec {
constexpr quint32 Header = 1;
constexpr quint32 Polygon = 3;
constexpr quint32 Polyline = 4;
constexpr quint32 Eof = 14;
constexpr quint32 SetBkMode = 18;
constexpr quint32 SetPolyFillMode = 19;
constexpr quint32 SetTextAlign = 22;
constexpr quint32 SetTextColor = 24;
constexpr quint32 SelectObject = 37;
constexpr quint32 CreatePen = 38;
constexpr quint32 CreateBrushIndirect = 39;
constexpr quint32 DeleteObject = 40;
constexpr quint32 ExtSelectClipRgn = 75;
constexpr quint32 ExtCreateFontIndirectW = 82;
constexpr quint32 ExtTextOutW = 84;
constexpr quint32 Polygon16 = 86;
constexpr quint32 Polyline16 = 87;
}

constexpr quint32 kStockObject = 0x80000000;
constexpr quint32 kWhiteBrush = kStockObject | 0;
constexpr quint32 kNullBrush = kStockObject | 5;
constexpr quint32 kBlackPen = kStockObject | 7;
constexpr quint32 kNullPen = kStockObject | 8;
constexpr quint32 kSystemFont = kStockObject | 13;

constexpr quint32 kSignature = 0x464D4520; // " EMF"
constexpr quint32 kTransparent = 1;
constexpr quint32 kBaselineLeft = 24;
constexpr quint32 kAlternate = 1, kWinding = 2;
constexpr quint32 kRgnCopy = 5;
constexpr quint32 kCompatibleGraphics = 1;

constexpr quint32 kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4;

// The header with both of its extensions (pixel format, size in micrometres) and no description.
constexpr int kHeaderSize = 108;

// Coordinates far outside any picture are held where 32-bit arithmetic in a player stays safe.
constexpr double kFarAway = 1 << 26;

quint32 colorRef(const QColor &color)
{
    const QRgb rgb = color.rgb();
    return quint32(qRed(rgb)) | quint32(qGreen(rgb)) << 8 | quint32(qBlue(rgb)) << 16;
}

// Little-endian fields, as every part of the metafile is written.
class Fields
{
public:
    template<typename T>
    Fields &add(T value)
    {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + qsizetype(sizeof(T)));
        qToLittleEndian(value, m_bytes.data() + at);
        return *this;
    }
    Fields &add(float value) { return add(std::bit_cast<quint32>(value)); }
    // A rectangle as its left, top, right and bottom, as given.
    Fields &add(int left, int top, int right, int bottom)
    {
        return add(qint32(left)).add(qint32(top)).add(qint32(right)).add(qint32(bottom));
    }
    Fields &addInclusive(const QRect &r) { return add(r.left(), r.top(), r.right(), r.bottom()); }
    Fields &add(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    Fields &pad()
    {
        while (m_bytes.size() % 4)
            m_bytes.append('\0');
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

protected:
    QByteArray m_bytes;
};

// A record's type and a place for its size, which put() fills in; its fields follow.
Fields record(quint32 type)
{
    Fields r;
    r.add(type).add(quint32(0));
    return r;
}

QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        char unit[2];
        qToLittleEndian(quint16(c.unicode()), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

int clampedCoordinate(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, -kFarAway, kFarAway));
}

// A stroke lights the pixels its coordinates fall in, as Qt's aliased strokes do (wider
// strokes, centred on them, were seen to come closest that way too); a fill covers the
// pixels whose centres lie inside it, so its edges go to the nearest pixel edge.
QPoint strokePoint(const QPointF &p)
{
    return {clampedCoordinate(std::floor(p.x())), clampedCoordinate(std::floor(p.y()))};
}

int fillEdge(double v)
{
    return clampedCoordinate(std::ceil(v - 0.5));
}

QPoint fillPoint(const QPointF &p)
{
    return {fillEdge(p.x()), fillEdge(p.y())};
}

QColor brushColor(const QBrush &brush)
{
    if (const QGradient *gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
        return gradient->stops().constFirst().second;
    return brush.color();
}

// A selected object of one kind: what it is, to skip selecting the same again, and its handle.
struct Selection
{
    QByteArray key;
    quint32 handle = 0; // a stock object when its top bit is set
};
}

class EmfPaintEngine : public QPaintEngine
{
public:
    EmfPaintEngine(QSize size, int dpiX, int dpiY)
        : QPaintEngine(AllFeatures)
        , m_size(size)
        , m_dpiX(dpiX)
        , m_dpiY(dpiY)
    {}

    QByteArray data() const { return m_data; }

    bool begin(QPaintDevice *) override
    {
        m_data.clear();
        m_body.clear();
        m_records = 0;
        m_handles.assign(1, true); // index 0 stands for the metafile itself
        m_handleCount = 1;
        m_pen = m_brush = m_font = Selection();
        m_textColor.reset();
        m_fillMode = kAlternate;
        m_clip.reset();
        m_emittedClip.reset();
        m_bounds = QRect();
        m_transform = QTransform();
        put(record(Rec::SetBkMode).add(kTransparent));
        put(record(Rec::SetTextAlign).add(kBaselineLeft));
        return true;
    }

    bool end() override
    {
        select(m_pen, {}, kBlackPen, {});
        select(m_brush, {}, kWhiteBrush, {});
        select(m_font, {}, kSystemFont, {});
        put(record(Rec::Eof).add(quint32(0)).add(quint32(16)).add(quint32(20)));
        m_data = header() + m_body;
        m_body.clear();
        return true;
    }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            m_wantedPen = state.pen();
        if (dirty & DirtyBrush)
            m_wantedBrush = state.brush();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
        // A clip comes with the transform it was set under.
        if (dirty & (DirtyClipRegion | DirtyClipPath)) {
            std::optional<QRegion> clip;
            if (dirty & DirtyClipRegion)
                clip = m_transform.map(state.clipRegion());
            else if (state.clipOperation() != Qt::NoClip)
                clip = QRegion(state.clipPath().toFillPolygon(m_transform).toPolygon(), state.clipPath().fillRule());
            switch (state.clipOperation()) {
            case Qt::NoClip:
                m_clipRegion.reset();
                break;
            case Qt::ReplaceClip:
                m_clipRegion = clip;
                break;
            case Qt::IntersectClip:
                m_clipRegion = m_clipRegion ? *m_clipRegion & *clip : *clip;
                break;
            }
            m_clipEnabled = m_clipRegion.has_value();
        }
        if (dirty & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        m_clip = m_clipEnabled ? m_clipRegion : std::nullopt;
    }

    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }

    // Rectangles are polygons: a player fills a polygon by the pixel centres inside it, as Qt
    // does, where a filled rectangle without a pen loses a pixel or not by the scale it plays at.
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF &r = rects[i];
            polygon(m_transform.map(QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}),
                    OddEvenMode);
        }
    }

    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }

    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            polyline(m_transform.map(QPolygonF{lines[i].p1(), lines[i].p2()}));
    }

    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        const QPolygonF shape(QPolygon(QList<QPoint>(points, points + count)));
        drawPolygon(shape.constData(), count, mode);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        const QPolygonF mapped = m_transform.map(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode == PolylineMode)
            polyline(mapped);
        else
            polygon(mapped, mode);
    }

    // Curves come as the polygons Qt flattens them to.
    void drawPath(const QPainterPath &path) override
    {
        const QPen pen = m_wantedPen;
        if (m_wantedBrush.style() != Qt::NoBrush) {
            m_wantedPen = Qt::NoPen;
            const PolygonDrawMode mode = path.fillRule() == Qt::WindingFill ? WindingMode : OddEvenMode;
            for (const QPolygonF &filled : path.toFillPolygons(m_transform))
                polygon(filled, mode);
            m_wantedPen = pen;
        }
        if (pen.style() != Qt::NoPen) {
            for (const QPolygonF &outline : path.toSubpathPolygons(m_transform))
                polyline(outline);
        }
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text();
        if (text.isEmpty() || m_wantedPen.style() == Qt::NoPen || clippedAway())
            return;
        const double scale = transformScale();
        const QFont font = item.font();
        selectFont(font, scale);
        const quint32 color = colorRef(m_wantedPen.color());
        if (m_textColor != color) {
            put(record(Rec::SetTextColor).add(color));
            m_textColor = color;
        }
        applyClip();

        // The advances Qt lays the text out with, so that it takes the screen's width
        // whatever face the player finds.
        const QFontMetricsF metrics(font, paintDevice());
        std::vector<qint32> advances;
        advances.reserve(size_t(text.size()));
        int reached = 0;
        for (qsizetype i = 1; i <= text.size(); ++i) {
            const bool inPair = i < text.size() && text.at(i - 1).isHighSurrogate() && text.at(i).isLowSurrogate();
            const int to = inPair ? reached : int(std::lround(metrics.horizontalAdvance(text.left(i)) * scale));
            advances.push_back(to - reached);
            reached = to;
        }

        const QPointF at = m_transform.map(p);
        const QPoint reference(clampedCoordinate(std::round(at.x())), clampedCoordinate(std::round(at.y())));
        // The line the text takes, in the whole pixels the screen lays text out in.
        const QFontMetrics line(font, paintDevice());
        const QRect box(reference.x(), reference.y() - int(std::lround(line.ascent() * scale)), std::max(reached, 1),
                        int(std::lround(line.height() * scale)));
        const QByteArray string = utf16(text);
        // The string follows the record's fixed fields, the advances follow the string.
        constexpr quint32 stringOffset = 76;
        const auto advancesOffset = quint32(stringOffset + ((string.size() + 3) & ~3));
        Fields r = record(Rec::ExtTextOutW);
        r.addInclusive(box).add(kCompatibleGraphics).add(0.0F).add(0.0F);
        r.add(qint32(reference.x())).add(qint32(reference.y()));
        r.add(quint32(text.size())).add(stringOffset).add(quint32(0)).add(0, 0, -1, -1).add(advancesOffset);
        r.add(string).pad();
        for (const qint32 advance : advances)
            r.add(advance);
        put(r);
        addBounds(box);
    }

    // The chart draws no images; a picture of one would need a bitmap record.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    Type type() const override { return User; }

private:
    // How much the painter's transform enlarges lengths, for pen widths and font sizes.
    double transformScale() const { return std::sqrt(std::abs(m_transform.determinant())); }
    // The wanted pen's width in pixels; a cosmetic pen keeps its width whatever the transform.
    double penWidth() const { return m_wantedPen.widthF() * (m_wantedPen.isCosmetic() ? 1.0 : transformScale()); }
    bool thinPen() const { return m_wantedPen.isCosmetic() || penWidth() <= 1; }

    void put(const Fields &r)
    {
        QByteArray bytes = r.bytes();
        bytes.resize((bytes.size() + 3) & ~3, '\0');
        qToLittleEndian(quint32(bytes.size()), bytes.data() + 4);
        m_body.append(bytes);
        ++m_records;
    }

    QByteArray header() const
    {
        // The reference screen: whole multiples of five inches, the smallest that hold the
        // picture, so that its size comes out in whole millimetres at the resolution.
        auto device = [](int pixels, int dpi) { return std::max(1, (pixels + 5 * dpi - 1) / (5 * dpi)) * 5 * dpi; };
        const int deviceWidth = device(m_size.width(), m_dpiX), deviceHeight = device(m_size.height(), m_dpiY);
        const int mmWidth = int(std::lround(deviceWidth * 25.4 / m_dpiX));
        const int mmHeight = int(std::lround(deviceHeight * 25.4 / m_dpiY));
        Fields r = record(Rec::Header);
        if (m_bounds.isEmpty())
            r.add(0, 0, -1, -1);
        else
            r.addInclusive(m_bounds);
        // The frame in hundredths of a millimetre, from the picture's top left to its far edges.
        r.add(0, 0, int(std::lround(m_size.width() * 2540.0 / m_dpiX)),
              int(std::lround(m_size.height() * 2540.0 / m_dpiY)));
        r.add(kSignature).add(quint32(0x10000));
        r.add(quint32(kHeaderSize + m_body.size())).add(quint32(m_records + 1));
        r.add(quint16(m_handleCount)).add(quint16(0));
        r.add(quint32(0)).add(quint32(0)); // no description
        r.add(quint32(0)); // no palette
        r.add(qint32(deviceWidth)).add(qint32(deviceHeight)).add(qint32(mmWidth)).add(qint32(mmHeight));
        r.add(quint32(0)).add(quint32(0)).add(quint32(0)); // no pixel format, no OpenGL
        r.add(qint32(mmWidth * 1000)).add(qint32(mmHeight * 1000));
        QByteArray bytes = r.bytes();
        Q_ASSERT(bytes.size() == kHeaderSize);
        qToLittleEndian(quint32(bytes.size()), bytes.data() + 4);
        return bytes;
    }

    // Selects an object, creating it first unless it is a stock one, and deletes the
    // object it replaces once that is no longer selected.
    void select(Selection &current, const QByteArray &key, quint32 stock, const std::function<void(quint32)> &create)
    {
        if (current.handle != 0 && current.key == key)
            return;
        quint32 handle = stock;
        if (create) {
            handle = 1;
            while (handle < m_handles.size() && m_handles[handle])
                ++handle;
            if (handle == m_handles.size())
                m_handles.push_back(true);
            m_handles[handle] = true;
            m_handleCount = std::max(m_handleCount, handle + 1);
            create(handle);
        }
        put(record(Rec::SelectObject).add(handle));
        if (current.handle != 0 && !(current.handle & kStockObject)) {
            put(record(Rec::DeleteObject).add(current.handle));
            m_handles[current.handle] = false;
        }
        current = {key, handle};
    }

    // Plain pens, as Windows records pens itself: a pen with a dash pattern of its own is
    // not drawn at all by some players. A thin dashed or dotted pen takes the player's
    // pattern of that kind; a wide one, which Windows would draw solid, is solid here too,
    // with the round ends of wide pens.
    void selectPen()
    {
        const QPen &pen = m_wantedPen;
        if (pen.style() == Qt::NoPen) {
            select(m_pen, QByteArrayLiteral("null"), kNullPen, {});
            return;
        }
        const bool thin = thinPen();
        quint32 style = kPsSolid;
        if (thin) {
            switch (pen.style()) {
            case Qt::DashLine:
            case Qt::CustomDashLine:
                style = kPsDash;
                break;
            case Qt::DotLine:
                style = kPsDot;
                break;
            case Qt::DashDotLine:
                style = kPsDashDot;
                break;
            case Qt::DashDotDotLine:
                style = kPsDashDotDot;
                break;
            default:
                break;
            }
        }
        Fields logPen;
        logPen.add(style).add(qint32(thin ? 1 : std::lround(penWidth()))).add(qint32(0)).add(colorRef(pen.color()));
        select(m_pen, logPen.bytes(), 0,
               [&](quint32 handle) { put(record(Rec::CreatePen).add(handle).add(logPen.bytes())); });
    }

    void selectBrush()
    {
        if (m_wantedBrush.style() == Qt::NoBrush) {
            select(m_brush, QByteArrayLiteral("null"), kNullBrush, {});
            return;
        }
        Fields logBrush;
        logBrush.add(quint32(0)).add(colorRef(brushColor(m_wantedBrush))).add(quint32(0));
        const QByteArray key = logBrush.bytes();
        select(m_brush, key, 0, [&](quint32 handle) {
            Fields r = record(Rec::CreateBrushIndirect);
            r.add(handle).add(key);
            put(r);
        });
    }

    void selectFont(const QFont &font, double scale)
    {
        const QFontInfo info(font);
        Fields logFont;
        // A negative height is the height of the characters, Qt's pixel size.
        logFont.add(qint32(-std::max(1L, std::lround(info.pixelSize() * scale)))).add(qint32(0));
        logFont.add(qint32(0)).add(qint32(0)).add(qint32(font.weight()));
        quint8 family = 0x20; // sans-serif, as the screen's fallback
        if (font.styleHint() == QFont::Serif)
            family = 0x10;
        else if (font.styleHint() == QFont::TypeWriter || font.styleHint() == QFont::Monospace)
            family = 0x30;
        logFont.add(quint8(info.italic())).add(quint8(font.underline())).add(quint8(font.strikeOut()));
        logFont.add(quint8(1)).add(quint8(0)).add(quint8(0)).add(quint8(0)).add(family);
        QByteArray face = utf16(info.family().left(31));
        face.resize(64, '\0');
        logFont.add(face);
        const QByteArray key = logFont.bytes();
        select(m_font, key, 0, [&](quint32 handle) {
            Fields r = record(Rec::ExtCreateFontIndirectW);
            r.add(handle).add(key);
            put(r);
        });
    }

    bool clippedAway() const { return m_clip && m_clip->isEmpty(); }

    void applyClip()
    {
        if (m_clip == m_emittedClip)
            return;
        Fields r = record(Rec::ExtSelectClipRgn);
        if (!m_clip) {
            // No region data: the clip goes back to none.
            r.add(quint32(0)).add(kRgnCopy);
        } else {
            const QRect bound = m_clip->boundingRect();
            r.add(quint32(32 + 16 * m_clip->rectCount())).add(kRgnCopy);
            r.add(quint32(32)).add(quint32(1)).add(quint32(m_clip->rectCount())).add(quint32(16 * m_clip->rectCount()));
            // Region rectangles end before their right and bottom edges.
            r.add(bound.left(), bound.top(), bound.right() + 1, bound.bottom() + 1);
            for (const QRect &rect : *m_clip)
                r.add(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        }
        put(r);
        m_emittedClip = m_clip;
    }

    void addBounds(const QRect &drawn)
    {
        QRect visible = drawn & QRect(QPoint(), m_size);
        if (m_clip)
            visible &= m_clip->boundingRect();
        m_bounds |= visible;
    }

    void putPoints(quint32 type16, quint32 type32, const QList<QPoint> &points, const QRect &bounds)
    {
        const bool narrow = std::all_of(points.cbegin(), points.cend(), [](const QPoint &p) {
            return p.x() >= SHRT_MIN && p.x() <= SHRT_MAX && p.y() >= SHRT_MIN && p.y() <= SHRT_MAX;
        });
        Fields r = record(narrow ? type16 : type32);
        r.addInclusive(bounds).add(quint32(points.size()));
        for (const QPoint &p : points) {
            if (narrow)
                r.add(qint16(p.x())).add(qint16(p.y()));
            else
                r.add(qint32(p.x())).add(qint32(p.y()));
        }
        put(r);
        addBounds(bounds);
    }

    // The margin a stroke of the selected pen adds around its points.
    int strokeMargin() const { return int(std::ceil(penWidth() / 2)) + 1; }

    void polyline(const QPolygonF &line)
    {
        if (line.size() < 2 || m_wantedPen.style() == Qt::NoPen || clippedAway())
            return;
        QList<QPoint> points;
        for (const QPointF &p : line)
            points << strokePoint(p);
        // Windows leaves out the last pixel of a thin line, Qt draws it unless the cap is flat:
        // a last step of one pixel lights just that one.
        if (thinPen() && m_wantedPen.capStyle() != Qt::FlatCap && m_wantedPen.style() == Qt::SolidLine) {
            const QPoint last = points.back(), step = last - points[points.size() - 2];
            if (std::abs(step.x()) >= std::abs(step.y()))
                points << last + QPoint(step.x() < 0 ? -1 : 1, 0);
            else
                points << last + QPoint(0, step.y() < 0 ? -1 : 1);
        }
        selectPen();
        applyClip();
        const int m = strokeMargin();
        putPoints(Rec::Polyline16, Rec::Polyline, points, QPolygon(points).boundingRect().adjusted(-m, -m, m, m));
    }

    void polygon(const QPolygonF &shape, PolygonDrawMode mode)
    {
        if (shape.size() < 3 || clippedAway())
            return;
        const bool stroked = m_wantedPen.style() != Qt::NoPen;
        QList<QPoint> points;
        for (const QPointF &p : shape)
            points << (stroked ? strokePoint(p) : fillPoint(p));
        const quint32 fillMode = mode == WindingMode ? kWinding : kAlternate;
        if (fillMode != m_fillMode) {
            put(record(Rec::SetPolyFillMode).add(fillMode));
            m_fillMode = fillMode;
        }
        selectPen();
        selectBrush();
        applyClip();
        const int m = stroked ? strokeMargin() : 0;
        putPoints(Rec::Polygon16, Rec::Polygon, points, QPolygon(points).boundingRect().adjusted(-m, -m, m, m));
    }

    QSize m_size;
    int m_dpiX;
    int m_dpiY;

    QByteArray m_data;
    QByteArray m_body;
    int m_records = 0;
    std::vector<bool> m_handles;
    quint32 m_handleCount = 1;
    QRect m_bounds;

    // What the painter asks for, and what the metafile has selected so far.
    QPen m_wantedPen;
    QBrush m_wantedBrush;
    QTransform m_transform;
    std::optional<QRegion> m_clipRegion;
    bool m_clipEnabled = false;
    std::optional<QRegion> m_clip;

    Selection m_pen;
    Selection m_brush;
    Selection m_font;
    std::optional<quint32> m_textColor;
    quint32 m_fillMode = kAlternate;
    std::optional<QRegion> m_emittedClip;
};

EmfDevice::EmfDevice(QSize size, int dpiX, int dpiY)
    : m_size(size)
    , m_dpiX(dpiX)
    , m_dpiY(dpiY)
    , m_engine(std::make_unique<EmfPaintEngine>(size, dpiX, dpiY))
{}

EmfDevice::~EmfDevice() = default;

QPaintEngine *EmfDevice::paintEngine() const
{
    return m_engine.get();
}

QByteArray EmfDevice::data() const
{
    return m_engine->data();
}

int EmfDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return int(std::lround(m_size.width() * 25.4 / m_dpiX));
    case PdmHeightMM:
        return int(std::lround(m_size.height() * 25.4 / m_dpiY));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return m_dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return m_dpiY;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}

}
