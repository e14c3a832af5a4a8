#include "protocol/views.h"

#include <algorithm>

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

bool ofItsMode(const SatView &view)
{
    return headerInLayout(view.response) && possibleSatRecord(view.record);
}

bool ofItsMode(const TvView &view)
{
    return headerInLayout(view.response) && possibleTvRecord(view.record);
}

std::optional<double> ReferenceTrace::levelAt(double freq) const
{
    if (freqs.empty() || !(freq >= freqs.front() && freq <= freqs.back()))
        return std::nullopt;
    const auto above = std::lower_bound(freqs.begin(), freqs.end(), freq);
    const size_t i = size_t(above - freqs.begin());
    if (*above == freq || i == 0)
        return levels[i];
    const double f0 = freqs[i - 1], f1 = freqs[i];
    return levels[i - 1] + (levels[i] - levels[i - 1]) * (freq - f0) / (f1 - f0);
}

}
