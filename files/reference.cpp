/*
 * Turns a SAT or TV view into a reference trace whose points ascend in frequency. Both overloads
 * pass their mode, name, time and arrays to makeReference, which sorts once and leaves the view
 * unchanged.
 */
#include "files/reference.h"

#include "protocol/readingtext.h"

#include <algorithm>
#include <numeric>

namespace files {

namespace {
protocol::ReferenceTrace makeReference(protocol::Mode mode, QString name, const QDateTime &downloaded,
                                       const std::array<double, protocol::TraceSize> &freqs,
                                       const std::array<double, protocol::TraceSize> &levels)
{
    // Sorted once so that every look-up is a binary search; equal frequencies keep their order.
    std::vector<size_t> order(protocol::PointCount);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return freqs[a] < freqs[b]; });
    protocol::ReferenceTrace reference{mode, std::move(name), downloaded, {}, {}};
    for (const size_t i : order) {
        reference.freqs.push_back(freqs[i]);
        reference.levels.push_back(levels[i]);
    }
    return reference;
}
}

protocol::ReferenceTrace referenceOf(const protocol::SatView &view)
{
    return makeReference(protocol::Mode::Sat, protocol::recordName(view), view.downloaded, view.record.FreqValues,
                         view.record.LevelValues);
}

protocol::ReferenceTrace referenceOf(const protocol::TvView &view)
{
    return makeReference(protocol::Mode::Tv, protocol::recordName(view), view.downloaded, view.record.FreqValues,
                         view.record.LevelValues);
}

}
