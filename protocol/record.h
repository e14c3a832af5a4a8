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

// "MS%02d"
QByteArray recordCommand(int memoryNumber);

QString satCaption(int memoryNumber, const SatRecord &record);
QString tvCaption(int memoryNumber, const TvRecord &record);

// A signed decimal integer directly followed by "MHz".
QString mhzText(qint64 value);

struct SatReadouts
{
    QString start;
    QString stop;
    QString span;
    QString marker;
};
SatReadouts satReadouts(const SatRecord &record);

// Where the marker line goes: FreqOffset + MarkerFreq.
double markerPosition(const SatRecord &record);

QString vbwText(quint8 code);
QString rbwText(quint8 code);

} // namespace protocol
