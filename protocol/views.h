#pragma once

#include "protocol/record.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace protocol {

// The instrument's two modes, each with its own records.
enum class Mode { Sat, Tv };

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

// Whether a view read in its mode can be that mode's record: its header holds
// its layout and its span is possible (possibleSatRecord).
bool ofItsMode(const SatView &view);
bool ofItsMode(const TvView &view);

// A trace kept to compare later traces of the same mode with: its points in
// ascending frequency and the name a legend and a CSV give it.
struct ReferenceTrace
{
    Mode mode = Mode::Sat;
    QString name;
    QDateTime downloaded;
    std::vector<double> freqs;
    std::vector<double> levels;

    // The level at a frequency, linear between the two points around it; none
    // outside the first and the last frequency.
    std::optional<double> levelAt(double freq) const;
};

}
