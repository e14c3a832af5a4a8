#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QtEndian>

// An enhanced metafile read back record by record, and what a player would have
// selected at each drawing record.
namespace emf {

enum Type : quint32 {
    Header = 1,
    Polygon = 3,
    Polyline = 4,
    Eof = 14,
    SetBkMode = 18,
    SetTextAlign = 22,
    SetTextColor = 24,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    ExtSelectClipRgn = 75,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84,
    Polygon16 = 86,
    Polyline16 = 87,
    ExtCreatePen = 95,
};

constexpr quint32 kStock = 0x80000000;
constexpr quint32 kNullBrush = kStock | 5;
constexpr quint32 kNullPen = kStock | 8;

struct Record
{
    quint32 type = 0;
    QByteArray bytes; // the whole record, type and size included

    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(bytes.constData() + at); }
    qint32 i32(qsizetype at) const { return qFromLittleEndian<qint32>(bytes.constData() + at); }
    qint16 i16(qsizetype at) const { return qFromLittleEndian<qint16>(bytes.constData() + at); }
    quint32 size() const { return u32(4); }

    // The text of an ExtTextOutW record, and its character advances.
    QString text() const
    {
        const quint32 count = u32(44), offset = u32(48);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + offset), count);
    }
    QList<int> advances() const
    {
        QList<int> dx;
        const quint32 offset = u32(72);
        for (quint32 i = 0; offset && i < u32(44); ++i)
            dx << i32(offset + 4 * i);
        return dx;
    }
    // The rectangles of an ExtSelectClipRgn record, right and bottom exclusive, none for "no clip".
    QList<QRect> clipRects() const
    {
        QList<QRect> rects;
        if (u32(8) == 0)
            return rects;
        for (quint32 i = 0; i < u32(24); ++i) {
            const qsizetype at = 48 + 16 * i;
            rects << QRect(QPoint(i32(at), i32(at + 4)), QPoint(i32(at + 8) - 1, i32(at + 12) - 1));
        }
        return rects;
    }
    // The points of a Polyline16 or Polygon16 record.
    QList<QPoint> points16() const
    {
        QList<QPoint> points;
        for (quint32 i = 0; i < u32(24); ++i)
            points << QPoint(i16(28 + 4 * i), i16(30 + 4 * i));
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
        if (bytes.size() - at < 8) {
            file.error = QStringLiteral("a record cut short at %1").arg(at);
            break;
        }
        const quint32 type = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (size < 8 || size % 4 || size > quint32(bytes.size() - at)) {
            file.error
                = QStringLiteral("record %1 of type %2 has size %3").arg(file.records.size()).arg(type).arg(size);
            break;
        }
        file.records.append({type, bytes.mid(at, size)});
        at += size;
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
    for (int i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        switch (r.type) {
        case CreatePen:
        case ExtCreatePen:
        case CreateBrushIndirect:
        case ExtCreateFontIndirectW: {
            const quint32 handle = r.u32(8);
            if (handle == 0 || handle >= handleCount)
                fail(i, QStringLiteral("object %1 outside the table of %2").arg(handle).arg(handleCount));
            if (objects.contains(handle))
                fail(i, QStringLiteral("object %1 made again while it is alive").arg(handle));
            objects.insert(handle, r);
            break;
        }
        case SelectObject: {
            const quint32 handle = r.u32(8);
            if (handle & kStock) {
                const quint32 stock = handle & ~kStock;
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
            const quint32 type = objects[handle].type;
            (type == CreateBrushIndirect ? brush : type == ExtCreateFontIndirectW ? font : pen) = handle;
            break;
        }
        case DeleteObject: {
            const quint32 handle = r.u32(8);
            if (!objects.contains(handle))
                fail(i, QStringLiteral("object %1 deleted but not alive").arg(handle));
            if (handle == pen || handle == brush || handle == font)
                fail(i, QStringLiteral("object %1 deleted while selected").arg(handle));
            objects.remove(handle);
            break;
        }
        case Polygon:
        case Polyline:
        case Polygon16:
        case Polyline16:
        case ExtTextOutW: {
            Drawn d{r, objects.value(pen), objects.value(brush), objects.value(font), 0, 0};
            d.stockPen = pen & kStock ? pen : 0;
            d.stockBrush = brush & kStock ? brush : 0;
            if (r.type != ExtTextOutW && ((pen & kStock) == 0 && !objects.contains(pen)))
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
    return pen.type == CreatePen ? pen.u32(24) : pen.u32(40);
}
inline int penWidth(const Record &pen)
{
    return pen.type == CreatePen ? pen.i32(16) : pen.i32(32);
}

}
