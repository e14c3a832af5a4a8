#pragma once

#include "chart/emfformat.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

// An enhanced metafile read back record by record, through the record structures the
// writer fills, and what a player would have selected at each drawing record.
namespace emf {

using namespace chart::emf;

// A pen of the extended kind, which the writer does not make; known here so that a
// metafile that has one is played right.
struct ExtLogPen32
{
    std::uint32_t elpPenStyle = 0;
    std::uint32_t elpWidth = 0;
    std::uint32_t elpBrushStyle = 0;
    std::uint32_t elpColor = 0;
    std::uint32_t elpHatch = 0;
    std::uint32_t elpNumEntries = 0;
    static constexpr auto fields()
    {
        return std::tuple{&ExtLogPen32::elpPenStyle, &ExtLogPen32::elpWidth, &ExtLogPen32::elpBrushStyle,
                          &ExtLogPen32::elpColor,    &ExtLogPen32::elpHatch, &ExtLogPen32::elpNumEntries};
    }
};

struct ExtCreatePen
{
    static constexpr RecordType type = RecordType::ExtCreatePen;
    Emr emr{};
    std::uint32_t ihPen = 0;
    std::uint32_t offBmi = 0;
    std::uint32_t cbBmi = 0;
    std::uint32_t offBits = 0;
    std::uint32_t cbBits = 0;
    ExtLogPen32 elp{};
    static constexpr auto fields()
    {
        return std::tuple{&ExtCreatePen::emr,     &ExtCreatePen::ihPen,  &ExtCreatePen::offBmi, &ExtCreatePen::cbBmi,
                          &ExtCreatePen::offBits, &ExtCreatePen::cbBits, &ExtCreatePen::elp};
    }
};

// The size of the fixed fields of a record of the type, for the types read here.
template<typename... Known>
quint32 fixedSizeOf(RecordType type)
{
    auto size = quint32(wireSize<Emr>());
    ((type == Known::type ? size = quint32(wireSize<Known>()) : 0), ...);
    return size;
}

inline quint32 fixedSize(RecordType type)
{
    return fixedSizeOf<Header, Polygon, Polyline, Eof, SetBkMode, SetPolyFillMode, SetTextAlign, SetTextColor,
                       SelectObject, CreatePen, CreateBrushIndirect, DeleteObject, ExtSelectClipRgn,
                       ExtCreateFontIndirectW, ExtTextOutW, Polygon16, Polyline16, ExtCreatePen>(type);
}

// A rectangle of the metafile as its corners, right and bottom as given.
inline QRect cornerRect(const RectL &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

struct Record
{
    RecordType type{};
    QByteArray bytes; // the whole record, type and size included

    template<typename R>
    bool is() const
    {
        return type == R::type;
    }
    // The record's fixed fields, as the structure of its type; parse() has made sure they are all there.
    template<typename R>
    R as() const
    {
        if (!is<R>())
            qFatal("a record of type %u read as one of type %u", unsigned(type), unsigned(R::type));
        return read<R>(bytes.constData());
    }
    quint32 size() const { return read<Emr>(bytes.constData()).nSize; }

    // `count` values from `at` bytes into the record; none where they would run past its end.
    template<typename T>
    QList<T> items(quint64 at, quint64 count) const
    {
        QList<T> values;
        if (at + count * wireSize<T>() > quint64(bytes.size())) {
            qWarning("%llu values of %zu bytes at %llu run past the record's %lld bytes", count, wireSize<T>(), at,
                     bytes.size());
            return values;
        }
        const char *from = bytes.constData() + at;
        for (quint64 i = 0; i < count; ++i) {
            T value{};
            read(from, value);
            values << value;
        }
        return values;
    }

    // The text of an ExtTextOutW record, and its character advances.
    QString text() const
    {
        const EmrText text = as<ExtTextOutW>().emrtext;
        const QList<char16_t> units = items<char16_t>(text.offString, text.nChars);
        return QString::fromUtf16(units.constData(), units.size());
    }
    QList<int> advances() const
    {
        const EmrText text = as<ExtTextOutW>().emrtext;
        return text.offDx ? items<std::int32_t>(text.offDx, text.nChars) : QList<int>();
    }
    // The rectangles of an ExtSelectClipRgn record, right and bottom exclusive, none for "no clip".
    QList<QRect> clipRects() const
    {
        QList<QRect> rects;
        if (as<ExtSelectClipRgn>().cbRgnData == 0)
            return rects;
        constexpr quint64 regionAt = wireSize<ExtSelectClipRgn>();
        const QList<RegionDataHeader> region = items<RegionDataHeader>(regionAt, 1);
        if (region.isEmpty())
            return rects;
        for (const RectL &r : items<RectL>(regionAt + wireSize<RegionDataHeader>(), region.first().nCount))
            rects << QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        return rects;
    }
    // The points of a Polyline16 or Polygon16 record.
    QList<QPoint> points16() const
    {
        const quint32 count = is<Polygon16>() ? as<Polygon16>().cpts : as<Polyline16>().cpts;
        QList<QPoint> points;
        for (const PointS &p : items<PointS>(wireSize<Polyline16>(), count))
            points << QPoint(p.x, p.y);
        return points;
    }
};

// The records in their order; an empty list and `error` where the sizes do not add up.
struct File
{
    QList<Record> records;
    QString error;
};

inline File parse(const QByteArray &bytes)
{
    File file;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < qsizetype(wireSize<Emr>())) {
            file.error = QStringLiteral("a record cut short at %1").arg(at);
            break;
        }
        const auto emr = read<Emr>(bytes.constData() + at);
        const auto type = RecordType(emr.iType);
        if (emr.nSize < fixedSize(type) || emr.nSize % 4 || emr.nSize > quint32(bytes.size() - at)) {
            file.error = QStringLiteral("record %1 of type %2 has size %3")
                             .arg(file.records.size())
                             .arg(emr.iType)
                             .arg(emr.nSize);
            break;
        }
        file.records.append({type, bytes.mid(at, emr.nSize)});
        at += emr.nSize;
    }
    if (!file.error.isEmpty())
        file.records.clear();
    return file;
}

// A drawing record with the objects selected when a player reaches it: the records that
// created them, or a stock object's number.
struct Drawn
{
    Record record;
    Record pen;
    Record brush;
    Record font;
    quint32 stockPen = 0;
    quint32 stockBrush = 0;
};

struct Playback
{
    QList<Drawn> drawn;
    QString error; // the first object used before it was made, or made or deleted wrongly
    int liveAtEnd = 0;
};

inline Playback play(const QList<Record> &records, quint32 handleCount)
{
    Playback out;
    QMap<quint32, Record> objects;
    quint32 pen = 0, brush = 0, font = 0;
    auto fail = [&](int index, const QString &what) {
        if (out.error.isEmpty())
            out.error = QStringLiteral("record %1: %2").arg(index).arg(what);
    };
    auto make = [&](int index, quint32 handle, const Record &r) {
        if (handle == 0 || handle >= handleCount)
            fail(index, QStringLiteral("object %1 outside the table of %2").arg(handle).arg(handleCount));
        if (objects.contains(handle))
            fail(index, QStringLiteral("object %1 made again while it is alive").arg(handle));
        objects.insert(handle, r);
    };
    for (int i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        switch (r.type) {
        case RecordType::CreatePen:
            make(i, r.as<CreatePen>().ihPen, r);
            break;
        case RecordType::ExtCreatePen:
            make(i, r.as<ExtCreatePen>().ihPen, r);
            break;
        case RecordType::CreateBrushIndirect:
            make(i, r.as<CreateBrushIndirect>().ihBrush, r);
            break;
        case RecordType::ExtCreateFontIndirectW:
            make(i, r.as<ExtCreateFontIndirectW>().ihFont, r);
            break;
        case RecordType::SelectObject: {
            const quint32 handle = r.as<SelectObject>().ihObject;
            if (handle & kStockObject) {
                const quint32 stock = handle & ~kStockObject;
                if (stock <= 5)
                    brush = handle;
                else if (stock <= 8)
                    pen = handle;
                else
                    font = handle;
                break;
            }
            if (!objects.contains(handle)) {
                fail(i, QStringLiteral("object %1 selected before it was made").arg(handle));
                break;
            }
            const Record &made = objects[handle];
            (made.is<CreateBrushIndirect>() ? brush : made.is<ExtCreateFontIndirectW>() ? font : pen) = handle;
            break;
        }
        case RecordType::DeleteObject: {
            const quint32 handle = r.as<DeleteObject>().ihObject;
            if (!objects.contains(handle))
                fail(i, QStringLiteral("object %1 deleted but not alive").arg(handle));
            if (handle == pen || handle == brush || handle == font)
                fail(i, QStringLiteral("object %1 deleted while selected").arg(handle));
            objects.remove(handle);
            break;
        }
        case RecordType::Polygon:
        case RecordType::Polyline:
        case RecordType::Polygon16:
        case RecordType::Polyline16:
        case RecordType::ExtTextOutW: {
            Drawn d{r, objects.value(pen), objects.value(brush), objects.value(font), 0, 0};
            d.stockPen = pen & kStockObject ? pen : 0;
            d.stockBrush = brush & kStockObject ? brush : 0;
            if (!r.is<ExtTextOutW>() && ((pen & kStockObject) == 0 && !objects.contains(pen)))
                fail(i, QStringLiteral("drawn with no pen selected"));
            out.drawn.append(d);
            break;
        }
        default:
            break;
        }
    }
    out.liveAtEnd = int(objects.size());
    return out;
}

// A pen's colour (0x00BBGGRR) and width, from the record that made it.
inline quint32 penColour(const Record &pen)
{
    return pen.is<CreatePen>() ? pen.as<CreatePen>().lopn.lopnColor : pen.as<ExtCreatePen>().elp.elpColor;
}
inline int penWidth(const Record &pen)
{
    return pen.is<CreatePen>() ? pen.as<CreatePen>().lopn.lopnWidth.x : int(pen.as<ExtCreatePen>().elp.elpWidth);
}

// The face of a font, from the record that made it.
inline QString fontFace(const Record &font)
{
    const auto &name = font.as<ExtCreateFontIndirectW>().elfw.lfFaceName;
    const auto end = std::find(name.cbegin(), name.cend(), u'\0');
    return QString::fromUtf16(name.data(), end - name.cbegin());
}

}
