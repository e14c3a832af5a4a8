#include "files/reference.h"

#include "protocol/directory.h"
#include "protocol/record.h"
#include "session/instrumentsession.h"

#include <algorithm>
#include <numeric>

namespace files {

namespace {
QString nameOf(int memoryNumber, const QString &memoryName, const QDateTime &downloaded)
{
    QString name = QStringLiteral("Memory ") + protocol::directoryEntryText(memoryNumber);
    if (!memoryName.isEmpty())
        name += u' ' + memoryName;
    if (downloaded.isValid())
        name += QStringLiteral(", ") + downloaded.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return name;
}

ReferenceTrace makeReference(RecordMode mode, QString name, const QDateTime &downloaded,
                             const std::array<double, protocol::TraceSize> &freqs,
                             const std::array<double, protocol::TraceSize> &levels)
{
    // Sorted once so that every look-up is a binary search; equal frequencies keep their order.
    std::vector<size_t> order(protocol::PointCount);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return freqs[a] < freqs[b]; });
    ReferenceTrace reference{mode, std::move(name), downloaded, {}, {}};
    for (const size_t i : order) {
        reference.freqs.push_back(freqs[i]);
        reference.levels.push_back(levels[i]);
    }
    return reference;
}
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

QString traceName(const session::SatView &view)
{
    return nameOf(view.memoryNumber, QString::fromLatin1(view.record.MemoryName.data()).trimmed(), view.downloaded);
}

QString traceName(const session::TvView &view)
{
    return nameOf(view.memoryNumber, QString(), view.downloaded);
}

ReferenceTrace referenceOf(const session::SatView &view)
{
    return makeReference(RecordMode::Sat, traceName(view), view.downloaded, view.record.FreqValues,
                         view.record.LevelValues);
}

ReferenceTrace referenceOf(const session::TvView &view)
{
    return makeReference(RecordMode::Tv, traceName(view), view.downloaded, view.record.FreqValues,
                         view.record.LevelValues);
}

}
