/*
 * Turns a received response into the view that is shown, finds the point a SAT marker belongs to,
 * and reads levels off a reference trace. A view is derived from its decoded record, so a response
 * that does not decode gives no view at all. markerReading() needs an exactly equal frequency and
 * can end on no point, while pointNearestMarker() always names one.
 */
#include "protocol/views.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace protocol {

std::optional<SatView> satView(int memoryNumber, const QByteArray &response, const QDateTime &downloaded)
{
    const std::optional<SatRecord> record = decodeSatRecord(response);
    if (!record)
        return std::nullopt;
    return SatView{.memoryNumber = memoryNumber,
                   .record = *record,
                   .caption = satCaption(memoryNumber, *record),
                   .readouts = satReadouts(*record),
                   .markerFrequency = markerPosition(*record),
                   .response = response,
                   .downloaded = downloaded};
}

std::optional<TvView> tvView(int memoryNumber, const QByteArray &response, const QDateTime &downloaded)
{
    const std::optional<TvRecord> record = decodeTvRecord(response);
    if (!record)
        return std::nullopt;
    return TvView{memoryNumber, *record, tvCaption(memoryNumber, *record), response, downloaded};
}

MarkerReading markerReading(const SatView &view, int scrollBefore)
{
    const SatRecord &record = view.record;
    const double marker = view.markerFrequency;
    std::optional<int> point;
    for (int u = 0; u < PointCount - 1; ++u) {
        if (record.FreqValues[size_t(u)] == marker)
            point = u;
    }
    if (!point && scrollBefore != 0)
        point = 0;
    if (!point)
        return {marker, std::nullopt, std::nullopt};
    return {record.FreqValues[size_t(*point)], record.LevelValues[size_t(*point)], point};
}

MarkerReading MarkerSequence::next(const SatView &view)
{
    const MarkerReading reading = markerReading(view, m_scrollPosition);
    // Two records in turn without a matching point: the first starts at 10 and goes to point 0,
    // the second then starts at 0 and stands on no point.
    m_scrollPosition = reading.scrollPosition();
    return reading;
}

int pointNearestMarker(const SatView &view)
{
    const SatRecord &record = view.record;
    const double marker = view.markerFrequency;
    const auto distance = [&](int u) { return std::abs(record.FreqValues[size_t(u)] - marker); };
    // The last point wins only when it alone is nearest; among the others the last of equally near ones.
    int nearest = PointCount - 1;
    for (int u = 0; u < PointCount - 1; ++u) {
        if (distance(u) <= distance(nearest))
            nearest = u;
    }
    return nearest;
}

bool ofItsMode(const SatView &view)
{
    return headerInLayout(view.response) && possibleSatRecord(view.record);
}

bool ofItsMode(const TvView &view)
{
    return headerInLayout(view.response) && possibleTvRecord(view.record);
}

std::optional<double> ReferenceTrace::levelAt(double freq, qsizetype occurrence) const
{
    // Written as a negation so that a NaN frequency is refused too. Past this check lower_bound()
    // cannot return the end.
    if (freqs.empty() || !(freq >= freqs.front() && freq <= freqs.back()))
        return std::nullopt;
    const auto above = std::lower_bound(freqs.begin(), freqs.end(), freq);
    const size_t i = size_t(above - freqs.begin());
    if (*above == freq) {
        // With frequencies 5, 7, 7, 9 and freq 7, equal is 2: occurrence 0 takes the first 7,
        // occurrence 1 or more the second.
        const auto equal = std::upper_bound(above, freqs.end(), freq) - above;
        return levels[i + size_t(std::min<qsizetype>(occurrence, equal - 1))];
    }
    if (i == 0)
        return levels[i];
    // Here f0 < freq < f1, so the divisor is not zero. Levels 50 at 100 and 60 at 110 give 54 at
    // 104.
    const double f0 = freqs[i - 1], f1 = freqs[i];
    return levels[i - 1] + (levels[i] - levels[i - 1]) * (freq - f0) / (f1 - f0);
}

QList<std::optional<double>> ReferenceTrace::levelsAt(const QList<double> &at) const
{
    // How often each frequency came so far. A new key starts at 0, so 5, 5, 7 are looked up with
    // occurrences 0, 1, 0.
    QHash<double, qsizetype> seen;
    QList<std::optional<double>> found;
    found.reserve(at.size());
    for (const double freq : at)
        found << levelAt(freq, seen[freq]++);
    return found;
}

qsizetype occurrence(std::span<const double> freqs, int point)
{
    // point must be a valid index. It does not count itself, so the first point of a frequency
    // gives 0.
    return std::count(freqs.begin(), freqs.begin() + point, freqs[size_t(point)]);
}

}
