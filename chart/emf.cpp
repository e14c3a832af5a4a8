#include "chart/emf.h"

#include "chart/emfformat.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chart {

namespace {
// Coordinates far outside any picture are held where 32-bit arithmetic in a player stays safe.
constexpr double kFarAway = 1 << 26;

constexpr emf::RectL kEmptyRect{0, 0, -1, -1};

quint32 colorRef(const QColor &color)
{
    const QRgb rgb = color.rgb();
    return quint32(qRed(rgb)) | quint32(qGreen(rgb)) << 8 | quint32(qBlue(rgb)) << 16;
}

// A rectangle with its right and bottom pixels, as a record's bounds take it.
emf::RectL inclusive(const QRect &r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// A rectangle ending before its right and bottom pixels, as a region takes it.
emf::RectL exclusive(const QRect &r)
{
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

template<typename T>
QByteArray wireBytes(const T &value)
{
    QByteArray bytes;
    emf::write(bytes, value);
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

// The records written so far, each whole, in their order.
class Records
{
public:
    template<typename Record, typename... Following>
    void put(const Record &record, const Following &...following)
    {
        emf::writeRecord(m_bytes, record, following...);
        ++m_count;
    }
    const QByteArray &bytes() const { return m_bytes; }
    int count() const { return m_count; }

private:
    QByteArray m_bytes;
    int m_count = 0;
};

// The object table of a player: slot 0 stands for the metafile itself, the others hold
// what the records make until they delete it again.
class ObjectTable
{
public:
    // The lowest free slot, now taken.
    quint32 take()
    {
        const auto free = std::find(m_taken.begin(), m_taken.end(), false);
        const auto handle = quint32(free - m_taken.begin());
        if (free == m_taken.end())
            m_taken.push_back(true);
        else
            *free = true;
        return handle;
    }
    void release(quint32 handle) { m_taken[handle] = false; }
    // The slots the metafile needs, every one ever taken and slot 0.
    quint32 size() const { return quint32(m_taken.size()); }

private:
    std::vector<bool> m_taken{true};
};

// A selected object of one kind: what it is, to skip selecting the same again, and its handle.
struct Selection
{
    QByteArray key;
    quint32 handle = 0; // a stock object when its top bit is set
};

// What a player has selected, and the modes it is in, once it has played the records so
// far: the records that would change none of it are left out.
struct PlayerState
{
    ObjectTable objects;
    Selection pen;
    Selection brush;
    Selection font;
    std::optional<quint32> textColor;
    quint32 polyFillMode = emf::kAlternate;
    std::optional<QRegion> clip;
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
        m_records = Records();
        m_player = PlayerState();
        m_clip.reset();
        m_bounds = QRect();
        m_transform = QTransform();
        m_records.put(emf::SetBkMode{.iMode = emf::kTransparent});
        m_records.put(emf::SetTextAlign{.iMode = emf::kTaBaseline | emf::kTaLeft});
        return true;
    }

    bool end() override
    {
        select(m_player.pen, {}, emf::kBlackPen, {});
        select(m_player.brush, {}, emf::kWhiteBrush, {});
        select(m_player.font, {}, emf::kSystemFont, {});
        // No palette: its offset is where it would begin, before the size repeated last.
        constexpr auto eofSize = quint32(emf::wireSize<emf::Eof>());
        m_records.put(emf::Eof{.nPalEntries = 0, .offPalEntries = eofSize - 4, .nSizeLast = eofSize});
        m_data = header() + m_records.bytes();
        m_records = Records();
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
        if (m_player.textColor != color) {
            m_records.put(emf::SetTextColor{.crColor = color});
            m_player.textColor = color;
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
        emf::ExtTextOutW r;
        r.rclBounds = inclusive(box);
        r.iGraphicsMode = emf::kGmCompatible;
        r.exScale = r.eyScale = 0;
        r.emrtext.ptlReference = {reference.x(), reference.y()};
        r.emrtext.rcl = kEmptyRect;
        // The string follows the record's fixed fields, the advances follow the string on
        // a four-byte boundary.
        std::u16string string = text.toStdU16String();
        r.emrtext.nChars = quint32(string.size());
        r.emrtext.offString = quint32(emf::wireSize<emf::ExtTextOutW>());
        string.resize((string.size() + 1) & ~size_t(1));
        r.emrtext.offDx = r.emrtext.offString + quint32(emf::byteCount(string));
        m_records.put(r, string, advances);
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

    QByteArray header() const
    {
        // The reference screen: whole multiples of five inches, the smallest that hold the
        // picture, so that its size comes out in whole millimetres at the resolution.
        auto device = [](int pixels, int dpi) { return std::max(1, (pixels + 5 * dpi - 1) / (5 * dpi)) * 5 * dpi; };
        const int deviceWidth = device(m_size.width(), m_dpiX), deviceHeight = device(m_size.height(), m_dpiY);
        const int mmWidth = int(std::lround(deviceWidth * 25.4 / m_dpiX));
        const int mmHeight = int(std::lround(deviceHeight * 25.4 / m_dpiY));
        emf::Header h;
        h.rclBounds = m_bounds.isEmpty() ? kEmptyRect : inclusive(m_bounds);
        // The frame from the picture's top left to its far edges.
        h.rclFrame = {0, 0, int(std::lround(m_size.width() * 2540.0 / m_dpiX)),
                      int(std::lround(m_size.height() * 2540.0 / m_dpiY))};
        h.dSignature = emf::kSignature;
        h.nVersion = emf::kVersion;
        h.nBytes = quint32(emf::wireSize<emf::Header>() + m_records.bytes().size());
        h.nRecords = quint32(m_records.count() + 1);
        h.nHandles = quint16(m_player.objects.size());
        // No description, palette, pixel format or OpenGL.
        h.nDescription = h.offDescription = h.nPalEntries = 0;
        h.cbPixelFormat = h.offPixelFormat = h.bOpenGL = 0;
        h.szlDevice = {deviceWidth, deviceHeight};
        h.szlMillimeters = {mmWidth, mmHeight};
        h.szlMicrometers = {mmWidth * 1000, mmHeight * 1000};
        QByteArray bytes;
        emf::writeRecord(bytes, h);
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
            handle = m_player.objects.take();
            create(handle);
        }
        m_records.put(emf::SelectObject{.ihObject = handle});
        if (current.handle != 0 && !(current.handle & emf::kStockObject)) {
            m_records.put(emf::DeleteObject{.ihObject = current.handle});
            m_player.objects.release(current.handle);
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
            select(m_player.pen, QByteArrayLiteral("null"), emf::kNullPen, {});
            return;
        }
        const bool thin = thinPen();
        quint32 style = emf::kPsSolid;
        if (thin) {
            switch (pen.style()) {
            case Qt::DashLine:
            case Qt::CustomDashLine:
                style = emf::kPsDash;
                break;
            case Qt::DotLine:
                style = emf::kPsDot;
                break;
            case Qt::DashDotLine:
                style = emf::kPsDashDot;
                break;
            case Qt::DashDotDotLine:
                style = emf::kPsDashDotDot;
                break;
            default:
                break;
            }
        }
        const emf::LogPen logPen{.lopnStyle = style,
                                 .lopnWidth = {qint32(thin ? 1 : std::lround(penWidth())), 0},
                                 .lopnColor = colorRef(pen.color())};
        select(m_player.pen, wireBytes(logPen), 0,
               [&](quint32 handle) { m_records.put(emf::CreatePen{.ihPen = handle, .lopn = logPen}); });
    }

    void selectBrush()
    {
        if (m_wantedBrush.style() == Qt::NoBrush) {
            select(m_player.brush, QByteArrayLiteral("null"), emf::kNullBrush, {});
            return;
        }
        const emf::LogBrush logBrush{
            .lbStyle = emf::kBsSolid, .lbColor = colorRef(brushColor(m_wantedBrush)), .lbHatch = 0};
        select(m_player.brush, wireBytes(logBrush), 0,
               [&](quint32 handle) { m_records.put(emf::CreateBrushIndirect{.ihBrush = handle, .lb = logBrush}); });
    }

    void selectFont(const QFont &font, double scale)
    {
        const QFontInfo info(font);
        emf::LogFontW logFont;
        // A negative height is the height of the characters, Qt's pixel size.
        logFont.lfHeight = qint32(-std::max(1L, std::lround(info.pixelSize() * scale)));
        logFont.lfWidth = logFont.lfEscapement = logFont.lfOrientation = 0;
        logFont.lfWeight = qint32(font.weight());
        logFont.lfItalic = quint8(info.italic());
        logFont.lfUnderline = quint8(font.underline());
        logFont.lfStrikeOut = quint8(font.strikeOut());
        logFont.lfCharSet = emf::kDefaultCharset;
        logFont.lfOutPrecision = logFont.lfClipPrecision = logFont.lfQuality = 0;
        logFont.lfPitchAndFamily = emf::kFfSwiss; // sans-serif, as the screen's fallback
        if (font.styleHint() == QFont::Serif)
            logFont.lfPitchAndFamily = emf::kFfRoman;
        else if (font.styleHint() == QFont::TypeWriter || font.styleHint() == QFont::Monospace)
            logFont.lfPitchAndFamily = emf::kFfModern;
        const std::u16string face = info.family().left(31).toStdU16String();
        std::copy(face.cbegin(), face.cend(), logFont.lfFaceName.begin());
        select(m_player.font, wireBytes(logFont), 0,
               [&](quint32 handle) { m_records.put(emf::ExtCreateFontIndirectW{.ihFont = handle, .elfw = logFont}); });
    }

    bool clippedAway() const { return m_clip && m_clip->isEmpty(); }

    void applyClip()
    {
        if (m_clip == m_player.clip)
            return;
        if (!m_clip) {
            // No region data: the clip goes back to none.
            m_records.put(emf::ExtSelectClipRgn{.cbRgnData = 0, .iMode = emf::kRgnCopy});
        } else {
            std::vector<emf::RectL> rects;
            for (const QRect &rect : *m_clip)
                rects.push_back(exclusive(rect));
            const emf::RegionDataHeader region{.dwSize = quint32(emf::wireSize<emf::RegionDataHeader>()),
                                               .iType = emf::kRdhRectangles,
                                               .nCount = quint32(rects.size()),
                                               .nRgnSize = quint32(emf::byteCount(rects)),
                                               .rcBound = exclusive(m_clip->boundingRect())};
            m_records.put(emf::ExtSelectClipRgn{.cbRgnData = quint32(emf::byteCount(region) + region.nRgnSize),
                                                .iMode = emf::kRgnCopy},
                          region, rects);
        }
        m_player.clip = m_clip;
    }

    void addBounds(const QRect &drawn)
    {
        QRect visible = drawn & QRect(QPoint(), m_size);
        if (m_clip)
            visible &= m_clip->boundingRect();
        m_bounds |= visible;
    }

    // The points in the record of 16-bit points where they all fit, else in the one of 32-bit points.
    template<typename Narrow, typename Wide>
    void putPoints(const QList<QPoint> &points, const QRect &bounds)
    {
        const bool narrow = std::all_of(points.cbegin(), points.cend(), [](const QPoint &p) {
            return p.x() >= SHRT_MIN && p.x() <= SHRT_MAX && p.y() >= SHRT_MIN && p.y() <= SHRT_MAX;
        });
        if (narrow) {
            std::vector<emf::PointS> apts;
            for (const QPoint &p : points)
                apts.push_back({qint16(p.x()), qint16(p.y())});
            m_records.put(Narrow{.rclBounds = inclusive(bounds), .cpts = quint32(apts.size())}, apts);
        } else {
            std::vector<emf::PointL> aptl;
            for (const QPoint &p : points)
                aptl.push_back({p.x(), p.y()});
            m_records.put(Wide{.rclBounds = inclusive(bounds), .cptl = quint32(aptl.size())}, aptl);
        }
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
        putPoints<emf::Polyline16, emf::Polyline>(points, QPolygon(points).boundingRect().adjusted(-m, -m, m, m));
    }

    void polygon(const QPolygonF &shape, PolygonDrawMode mode)
    {
        if (shape.size() < 3 || clippedAway())
            return;
        const bool stroked = m_wantedPen.style() != Qt::NoPen;
        QList<QPoint> points;
        for (const QPointF &p : shape)
            points << (stroked ? strokePoint(p) : fillPoint(p));
        const quint32 fillMode = mode == WindingMode ? emf::kWinding : emf::kAlternate;
        if (fillMode != m_player.polyFillMode) {
            m_records.put(emf::SetPolyFillMode{.iMode = fillMode});
            m_player.polyFillMode = fillMode;
        }
        selectPen();
        selectBrush();
        applyClip();
        const int m = stroked ? strokeMargin() : 0;
        putPoints<emf::Polygon16, emf::Polygon>(points, QPolygon(points).boundingRect().adjusted(-m, -m, m, m));
    }

    QSize m_size;
    int m_dpiX;
    int m_dpiY;

    QByteArray m_data;
    Records m_records;
    QRect m_bounds;
    PlayerState m_player;

    // What the painter asks for.
    QPen m_wantedPen;
    QBrush m_wantedBrush;
    QTransform m_transform;
    std::optional<QRegion> m_clipRegion;
    bool m_clipEnabled = false;
    std::optional<QRegion> m_clip;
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
