#pragma once

#include "protocol/mode.h"
#include "protocol/record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace protocol {

// What a window needs to show a SAT record.
struct SatView
{
    int memoryNumber = 0;
    SatRecord record;
    QString caption;
    SatReadouts readouts;
    double markerFrequency = 0;
    // The response as received, without the zero byte after it.
    QByteArray response;
    // When the record was downloaded.
    QDateTime downloaded;
};

// What a window needs to show a TV record.
struct TvView
{
    int memoryNumber = 0;
    TvRecord record;
    QString caption;
    QByteArray response;
    QDateTime downloaded;
};

using RecordView = std::variant<SatView, TvView>;

// The views of a response as received, read live or from a saved record;
// empty when it does not decode.
std::optional<SatView> satView(int memoryNumber, const QByteArray &response, const QDateTime &downloaded);
std::optional<TvView> tvView(int memoryNumber, const QByteArray &response, const QDateTime &downloaded);

// The SAT marker's reading: the frequency its line stands at and the point it
// stands on, with that point's level; the frequency alone when it stands on no
// point, where the window's level readout keeps what it showed before.
struct MarkerReading
{
    double frequency = 0;
    std::optional<double> level;
    std::optional<int> point;

    // Where the scroll bar stands under it: at its point, else at 0.
    int scrollPosition() const { return point.value_or(0); }
};

// Where the SAT window's marker stands after a read, from where its scroll bar
// stood before. The search compares the frequencies of points 0 to 246, never
// the last one, with the record's marker frequency, and the last equal point
// wins. Without one the scroll bar goes to point 0, which moves the marker
// there only when the bar stood elsewhere; at 0 already the marker keeps the
// record's frequency and stands on no point.
MarkerReading markerReading(const SatView &view, int scrollBefore);

// Where the SAT window's scroll bar stands before its first record.
inline constexpr int FirstScrollPosition = 10;

// The markers of SAT records read one after another in one window whose
// scroll bar nobody moves, from a new window on: each read starts where the
// one before left the scroll bar.
class MarkerSequence
{
public:
    MarkerReading next(const SatView &view);

private:
    int m_scrollPosition = FirstScrollPosition;
};

// The point nearest the record's marker: of all its points, the last one
// included, the one whose frequency is nearest the record's marker frequency.
// Of equally near points it takes the one the window's search would, so that
// where the window finds the marker's point this is that point.
int pointNearestMarker(const SatView &view);

// Whether a view read in its mode can be that mode's record: its header holds
// its layout and its span is possible (possibleSatRecord).
bool ofItsMode(const SatView &view);
bool ofItsMode(const TvView &view);

// A trace kept to compare later traces of the same mode with: its points in
// ascending frequency, and its record's name and time of download, from which a
// legend and a document name it (traceName).
struct ReferenceTrace
{
    Mode mode = Mode::Sat;
    QString recordName;
    QDateTime downloaded;
    std::vector<double> freqs;
    std::vector<double> levels;

    // The level at a frequency, linear between the two points around it; none
    // outside the first and the last frequency. Where several points have the
    // frequency, as a TV record's often do, the one of them that `occurrence`
    // counts from 0 (the last where there are fewer): the n-th of a record's
    // points of that frequency meets the n-th of its own trace's.
    std::optional<double> levelAt(double freq, qsizetype occurrence = 0) const;
    // The level at each of the frequencies, each of equal ones at its occurrence.
    QList<std::optional<double>> levelsAt(const QList<double> &freqs) const;
};

// How many of the points before `point` have its frequency: its occurrence for levelAt().
qsizetype occurrence(std::span<const double> freqs, int point);

}
