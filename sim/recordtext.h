#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <array>

namespace sim {

// The instrument's own figures, kept here apart from the program's protocol
// library on purpose: the simulator is the independent side of every test, so
// a wrong figure in the program shows as a failed exchange instead of being
// shared by both sides.
inline constexpr int PositionCount = 100;
inline constexpr int HeaderSize = 100;
inline constexpr int PointCount = 248;
inline constexpr int DirectoryLength = 405;
inline constexpr int RecordLength = 2919;
inline constexpr int FirstHeaderGroup = 4;
inline constexpr int FirstPointGroup = 313;
inline constexpr int PointGroupWidth = 10;

using HeaderBytes = std::array<quint8, HeaderSize>;
using DirectoryEntries = std::array<quint32, PositionCount>;

// One measured point as the instrument prints it: two decimal integers.
struct Point
{
    qint32 first = 0;
    qint32 second = 0;
    bool operator==(const Point &) const = default;
};

// How a record's text is broken into lines; the defaults look like the
// instrument's own printout.
struct RecordLayout
{
    // Header groups per line; the last group of a line ends with "\r" instead
    // of a space. 0 keeps the whole header on one line.
    int headerGroupsPerLine = 16;
    // A "\n" run before the first group of each further header line.
    bool headerLineFeeds = true;
    // A "\r\n" run before every n-th point group after the first; 0 for none.
    int pointGroupsPerLine = 0;
};

// The directory text: "\r\n", then each entry as "%03X ", padded to 405
// bytes. Entries wider than three hexadecimal digits push the later ones on.
QByteArray directoryText(const DirectoryEntries &entries);

// The record text: filler, the 100 header groups from position 4, the point
// groups from position 313 (each "%d %d" left-aligned in 10 characters, so a
// point must print in 9 or fewer to keep a separator), padding up to 2919. Longer text is returned as it is, never cut.
QByteArray recordText(const HeaderBytes &header, const QList<Point> &points, const RecordLayout &layout = {});

// Little-endian field writers for building headers.
void putInt16(HeaderBytes &header, int at, qint16 value);
void putInt32(HeaderBytes &header, int at, qint32 value);
void putFloat(HeaderBytes &header, int at, float value);
void putText(HeaderBytes &header, int at, int width, const QByteArray &text);

struct SatSettings
{
    qint32 startFreq = 950;
    qint32 stopFreq = 2150;
    qint32 markerFreq = 1550;
    qint32 span = 1200;
    quint8 tone22k = 0;
    quint8 lnb18V = 0;
    qint16 freqOffset = 9750;
    QByteArray name;
};

struct TvSettings
{
    qint8 atten = 0;
    quint8 vbwCode = 0;
    quint8 rbwCode = 0;
    float span = 8.0f;
};

HeaderBytes satHeader(const SatSettings &settings);
HeaderBytes tvHeader(const TvSettings &settings);

}
