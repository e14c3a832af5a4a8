/*
 * Makes a reference trace from a record's view, with a readable name and its points sorted by
 * frequency. Both referenceOf overloads name it through traceName and leave the sorting to
 * makeReference. The same traceName labels the record's own data, so a record has one name in both
 * roles.
 */
#include "files/reference.h"

#include "protocol/directory.h"
#include "protocol/record.h"

#include <algorithm>
#include <numeric>

namespace files {

namespace {
QString nameOf(int memoryNumber, const QString &memoryName, const QDateTime &downloaded)
{
    QString name = QStringLiteral("Memory ") + protocol::directoryEntryText(memoryNumber);
    if (!memoryName.isEmpty())
        name += u' ' + memoryName;
    // The time is shown in the zone of the computer that runs this, so the same record may be
    // named differently in another zone.
    if (downloaded.isValid())
        name += QStringLiteral(", ") + downloaded.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return name;
}

protocol::ReferenceTrace makeReference(protocol::Mode mode, QString name, const QDateTime &downloaded,
                                       const std::array<double, protocol::TraceSize> &freqs,
                                       const std::array<double, protocol::TraceSize> &levels)
{
    // Sorted once so that every look-up is a binary search; equal frequencies keep their order.
    std::vector<size_t> order(protocol::PointCount);
    std::iota(order.begin(), order.end(), size_t(0));
    // Indices are sorted instead of values, so that each level stays with its frequency:
    // frequencies 30, 10, 20 give the order 1, 2, 0, and both lists are then filled in that order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return freqs[a] < freqs[b]; });
    protocol::ReferenceTrace reference{mode, std::move(name), downloaded, {}, {}};
    for (const size_t i : order) {
        reference.freqs.push_back(freqs[i]);
        reference.levels.push_back(levels[i]);
    }
    return reference;
}
}

QString traceName(const protocol::SatView &view)
{
    // A name of blanks trims to nothing, and nameOf then adds no space for it.
    return nameOf(view.memoryNumber, QString::fromLatin1(view.record.MemoryName.data()).trimmed(), view.downloaded);
}

QString traceName(const protocol::TvView &view)
{
    return nameOf(view.memoryNumber, QString(), view.downloaded);
}

protocol::ReferenceTrace referenceOf(const protocol::SatView &view)
{
    return makeReference(protocol::Mode::Sat, traceName(view), view.downloaded, view.record.FreqValues,
                         view.record.LevelValues);
}

protocol::ReferenceTrace referenceOf(const protocol::TvView &view)
{
    return makeReference(protocol::Mode::Tv, traceName(view), view.downloaded, view.record.FreqValues,
                         view.record.LevelValues);
}

}
