#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace protocol {

inline constexpr int RecordLength = 2919;
inline constexpr int PointCount = 248;
inline constexpr int TraceSize = 250;
inline constexpr qsizetype HeaderStart = 4;
inline constexpr qsizetype PointsStart = 313;

using MemoryHeader = std::array<quint8, 100>;

struct RawPoint
{
    qint32 first = 0;
    qint32 second = 0;
};
using RawPoints = std::array<RawPoint, PointCount>;

// Both scans fail on a group that holds no number and on a cursor that runs
// past the received text; the point scan also fails on a value outside 32 bits.
std::optional<MemoryHeader> scanHeader(QByteArrayView response);
std::optional<RawPoints> scanPoints(QByteArrayView response);

struct SatRecord
{
    qint32 StartFreq = 0;
    qint32 StopFreq = 0;
    float MarkerFreq = 0;
    float Span = 0;
    quint8 Tone22k = 0;
    quint8 Lnb18V = 0;
    qint16 FreqOffset = 0;
    std::array<char, 24> MemoryName{}; // always zero-terminated, at most 12 characters
    std::array<double, TraceSize> FreqValues{};
    std::array<double, TraceSize> LevelValues{};
};

struct TvRecord
{
    qint8 Atten = 0;
    quint8 VbwCode = 0;
    quint8 RbwCode = 0;
    float Span = 0;
    std::array<double, TraceSize> FreqValues{};
    std::array<double, TraceSize> LevelValues{};
};

std::optional<SatRecord> decodeSatRecord(QByteArrayView response);
std::optional<TvRecord> decodeTvRecord(QByteArrayView response);

// Whether the header groups hold their layout: after its run of line ends and
// spaces, each group is two hexadecimal digits and a character that is none,
// and the last ends before the points. A directory's entries of four
// characters do not.
bool headerInLayout(QByteArrayView response);

// Whether a decoded record's span is one a meter of its mode can be set to:
// none, or from 1 Hz to 3 THz, the end of the radio spectrum. Both modes'
// records share one text layout, so a record of the other mode decodes as
// well; read this mode's way, its span mostly cannot be one. A SAT record
// read as TV gives the upper bytes of its span and its tone flag as the span:
// with the tone on (01 or FF), or a span of 256 MHz or more, that is below
// 1 Hz or negative. A TV record read as SAT gives the low bytes of its span as
// SAT's span: negative or above 3 THz, unless the TV span is 0 or an odd power
// of two MHz (0.5, 2, 8, 32, 128...), or at most 0.14 % above one.
bool possibleSatRecord(const SatRecord &record);
bool possibleTvRecord(const TvRecord &record);

// "MS%02d"
QByteArray recordCommand(int memoryNumber);

QString satCaption(int memoryNumber, const SatRecord &record);
QString tvCaption(int memoryNumber, const TvRecord &record);

// The frequencies of the SAT window's readouts, in whole MHz.
struct SatReadouts
{
    qint64 start = 0;
    qint64 stop = 0;
    qint64 span = 0;
    qint64 marker = 0;
};
SatReadouts satReadouts(const SatRecord &record);

// Where the marker line goes: FreqOffset + MarkerFreq.
double markerPosition(const SatRecord &record);

QString vbwText(quint8 code);
QString rbwText(quint8 code);

} // namespace protocol
