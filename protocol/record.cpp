/*
 * Decodes the meter's text response to a memory request into SAT or TV records, and words their
 * captions and readouts. scanRecord() first reads the header's bytes and then the points as
 * integer pairs; the two decoders read the same layout each in its mode's way. As either decoder
 * accepts the other mode's text, headerInLayout() and the possible...Record() checks help to tell
 * what was received. Nothing is kept between calls, and a failed scan yields no record rather than
 * a partial one.
 */
#include "protocol/record.h"

#include "protocol/scan.h"

#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstdio>

namespace protocol {

namespace {

// Levels above it are drawn at 80 dBuV (relative to the attenuation in TV mode).
constexpr float LevelCeiling = 80.0f;

// Copies the bytes out, so offsets need no alignment, such as 18 or 23. The caller keeps offset
// plus the size of T within the header's 100 bytes.
template<typename T>
T littleEndianAt(const MemoryHeader &header, int offset)
{
    return qFromLittleEndian<T>(header.data() + offset);
}

// The levels and TV frequencies are the nearest doubles to n/10 and n/20, so
// that 3 tenths give 0.3 and not 0.30000000000000004. One IEEE division gives
// exactly that on every compiler; a product with long double factors would
// not where long double is a plain double.
double tenths(qint32 value)
{
    return double(value) / 10.0;
}

} // namespace

std::optional<MemoryHeader> scanHeader(QByteArrayView response)
{
    MemoryHeader header{};
    qsizetype cursor = HeaderStart;
    for (quint8 &byte : header) {
        cursor = skipLineRuns(response, cursor);
        const auto value = scanHex(response, cursor);
        if (!value)
            return std::nullopt;
        byte = quint8(*value);
        // A group is two hexadecimal digits and a separator.
        cursor += 3;
    }
    return header;
}

std::optional<RawPoints> scanPoints(QByteArrayView response)
{
    RawPoints points{};
    // Points are sought from a fixed place, wherever the header scan ended.
    qsizetype cursor = PointsStart;
    for (RawPoint &point : points) {
        cursor = skipLineRuns(response, cursor);
        const auto pair = scanDecimalPair(response, cursor);
        if (!pair)
            return std::nullopt;
        point = {pair->first, pair->second};
        cursor += 10;
    }
    return points;
}

namespace {
// A record decodes only when both its header and its points scan.
struct ScannedRecord
{
    MemoryHeader header;
    RawPoints points;
};

std::optional<ScannedRecord> scanRecord(QByteArrayView response)
{
    const auto header = scanHeader(response);
    // The points are scanned only after a good header, so one test covers both failures.
    const auto points = header ? scanPoints(response) : std::nullopt;
    if (!points)
        return std::nullopt;
    return ScannedRecord{*header, *points};
}
} // namespace

bool headerInLayout(QByteArrayView response)
{
    qsizetype cursor = HeaderStart;
    for (std::size_t k = 0; k < std::tuple_size_v<MemoryHeader>; ++k) {
        cursor = skipLineRuns(response, cursor);
        // The third character must not be a digit, which is what rejects longer groups that
        // scanHex() could still read a number from.
        if (!isHexDigit(charAt(response, cursor)) || !isHexDigit(charAt(response, cursor + 1))
            || isHexDigit(charAt(response, cursor + 2)))
            return false;
        cursor += 3;
    }
    // A hundred groups of three take 300 characters from 4 on, so the skipped runs may add nine at
    // most before the points at 313.
    return cursor <= PointsStart;
}

namespace {
bool possibleSpan(float mhz)
{
    // A TV span is raw float bits and may be NaN; every comparison with it is false, so it is
    // refused here along with negative spans.
    return mhz == 0 || (mhz >= 1e-6f && mhz <= 3e6f);
}
} // namespace

bool possibleSatRecord(const SatRecord &record)
{
    return possibleSpan(record.Span);
}

bool possibleTvRecord(const TvRecord &record)
{
    return possibleSpan(record.Span);
}

std::optional<SatRecord> decodeSatRecord(QByteArrayView response)
{
    const std::optional<ScannedRecord> scanned = scanRecord(response);
    if (!scanned)
        return std::nullopt;
    const MemoryHeader &header = scanned->header;
    const RawPoints &points = scanned->points;

    SatRecord record;
    record.StartFreq = littleEndianAt<qint32>(header, 8);
    record.StopFreq = littleEndianAt<qint32>(header, 12);
    record.MarkerFreq = float(littleEndianAt<qint32>(header, 18));
    // Bytes 22 to 25, with the tone flag next at 26. A TV span lies in 23 to 26, which is why a
    // record read in the wrong mode mixes the two.
    record.Span = float(littleEndianAt<qint32>(header, 22));
    record.Tone22k = header[26];
    record.Lnb18V = header[27];
    record.FreqOffset = littleEndianAt<qint16>(header, 28);
    // Stops at a zero or after 12 characters; the rest of the 24 stays zero and ends the string.
    for (int i = 0; i < 12 && header[80 + i] != 0; ++i)
        record.MemoryName[i] = char(header[80 + i]);

    for (int i = 0; i < PointCount; ++i) {
        const RawPoint &point = points[i];
        // The trace's frequencies include the offset already, 950 with an offset of 9750 giving
        // 10700. StartFreq, StopFreq and MarkerFreq are kept without it, and satReadouts() and
        // markerPosition() add it.
        record.FreqValues[i] = double(point.first) + record.FreqOffset;
        const double level = tenths(point.second);
        record.LevelValues[i] = level > LevelCeiling ? 80.0 : level;
    }
    return record;
}

std::optional<TvRecord> decodeTvRecord(QByteArrayView response)
{
    const std::optional<ScannedRecord> scanned = scanRecord(response);
    if (!scanned)
        return std::nullopt;
    const MemoryHeader &header = scanned->header;
    const RawPoints &points = scanned->points;

    TvRecord record;
    // A signed byte: F6 means -10.
    record.Atten = qint8(header[3]);
    record.VbwCode = header[4];
    record.RbwCode = header[5];
    // The four bytes are the float's own bit pattern, not an integer to convert: 3F800000 gives
    // 1.0.
    record.Span = std::bit_cast<float>(littleEndianAt<quint32>(header, 23));

    for (int i = 0; i < PointCount; ++i) {
        const RawPoint &point = points[i];
        // Twentieths of a MHz: 9485 gives 474.25.
        record.FreqValues[i] = double(point.first) / 20.0;
        // b/10 + Atten rounded once: (b + 10 Atten)/10 in one division.
        const double level = double(qint64(point.second) + 10 * qint64(record.Atten)) / 10.0;
        // The ceiling moves with the attenuation: with Atten 10, a raw 850 gives 95.0, which is 85
        // above it, and is held at 90.
        record.LevelValues[i] = level - record.Atten > LevelCeiling ? double(record.Atten + 80) : level;
    }
    return record;
}

QByteArray recordCommand(int memoryNumber)
{
    return QString::asprintf("MS%02d", memoryNumber).toLatin1();
}

QString satCaption(int memoryNumber, const SatRecord &record)
{
    QString caption = QString::asprintf("Memory:%02d            ", memoryNumber)
        + QString::fromLatin1(record.MemoryName.data()) + QStringLiteral("            LNB:");
    caption += record.Lnb18V != 0 ? QStringLiteral("18V") : QStringLiteral("13V");
    if (record.Tone22k != 0)
        caption += QStringLiteral(", 22KHz");
    return caption;
}

QString tvCaption(int memoryNumber, const TvRecord &record)
{
    // C's printf, since Qt rounds halves away from zero where C rounds them to even.
    char span[64];
    // At least three characters wide, without decimals: 8 gives two blanks and "8", and 2.5 rounds
    // to "2", not "3".
    std::snprintf(span, sizeof span, "%3.0f", double(record.Span));
    return QString::asprintf("Memory: %d  Atten: %ddB  SPAN: %sMHz  VBW: %s  RBW: %s", memoryNumber, int(record.Atten),
                             span, qPrintable(vbwText(record.VbwCode)), qPrintable(rbwText(record.RbwCode)));
}

SatReadouts satReadouts(const SatRecord &record)
{
    // Start and stop are 32-bit integer sums, which wrap rather than widen.
    const auto withOffset = [&](qint32 freq) { return qint32(quint32(freq) + quint32(qint32(record.FreqOffset))); };
    // Span and marker are cut to whole MHz in 64 bits, so unlike start and stop they do not wrap.
    return {withOffset(record.StartFreq), withOffset(record.StopFreq), qint64(std::trunc(record.Span)),
            qint64(std::trunc(markerPosition(record)))};
}

double markerPosition(const SatRecord &record)
{
    return double(record.FreqOffset) + double(record.MarkerFreq);
}

QString vbwText(quint8 code)
{
    switch (code) {
    case 0:
        return QStringLiteral("100KHz");
    case 1:
        return QStringLiteral("10KHz");
    case 2:
        return QStringLiteral("1KHz");
    case 3:
        return QStringLiteral("100Hz");
    default:
        return QStringLiteral("ERROR");
    }
}

QString rbwText(quint8 code)
{
    switch (code) {
    case 0:
        return QStringLiteral("300KHz");
    case 1:
        // The two trailing blanks make it as long as "300KHz".
        return QStringLiteral("1MHz  ");
    default:
        return QStringLiteral("ERROR");
    }
}

} // namespace protocol
