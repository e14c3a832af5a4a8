#pragma once

#include "files/archivefolder.h"
#include "files/names.h"
#include "files/recordfile.h"
#include "files/safewrite.h"
#include "protocol/directory.h"
#include "protocol/views.h"
#include "sim/memory.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <cmath>
#include <functional>

// Archive folders as "Save All Positions..." writes them, from the simulated
// instrument's memory, for the tests that read them back.

inline QByteArray memoryResponse(protocol::Mode mode, int position)
{
    return mode == protocol::Mode::Sat ? sim::defaultSatMemory().record(position)
                                       : sim::defaultTvMemory().record(position);
}

// A response of the memory with every level lowered by `tenths` of a dB.
inline QByteArray lowered(protocol::Mode mode, int position, int tenths)
{
    const sim::Memory memory = mode == protocol::Mode::Sat ? sim::defaultSatMemory() : sim::defaultTvMemory();
    sim::MemoryRecord record = *memory.positions[size_t(position)];
    for (sim::Point &p : record.points)
        p.second -= tenths;
    return record.text();
}

// A SAT record named "MARKER TEST" at the simulated meter's points, 950 to
// 2150 MHz before the offset (point 19 at 1042, 31 at 1101, 246 at 2145),
// its marker at `marker` MHz before the offset, and the levels in tenths of
// a dB at the points given, 40.0 dBuV elsewhere.
inline sim::MemoryRecord markerRecord(qint16 offset, qint32 marker, const QMap<int, int> &levels)
{
    sim::SatSettings settings;
    settings.name = "MARKER TEST";
    settings.freqOffset = offset;
    settings.markerFreq = marker;
    sim::MemoryRecord record;
    record.header = sim::satHeader(settings);
    for (int i = 0; i < sim::PointCount; ++i)
        record.points << sim::Point{qint32(std::lround(950 + 1200.0 * i / 247)), levels.value(i, 400)};
    return record;
}

// A file's bytes; none when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFileOrDie(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// One position to write: its response (the memory's own unless set), the
// record file's version, and its time of download.
struct FixturePosition
{
    int position = 0;
    QByteArray response;
    int version = 2;
    QDateTime downloaded = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::OffsetFromUTC, 3600);
};

// Writes the record files and index.csv; the record files' names, in order.
inline QStringList writeArchive(const QString &folder, protocol::Mode mode, QList<FixturePosition> positions)
{
    QDir().mkpath(folder);
    QList<files::ArchiveEntry> entries;
    QStringList names;
    for (FixturePosition &p : positions) {
        if (p.response.isEmpty())
            p.response = memoryResponse(mode, p.position);
        QString base, name;
        if (mode == protocol::Mode::Sat) {
            const protocol::SatView view = protocol::satView(p.position, p.response, p.downloaded).value();
            base = files::baseName(view);
            name = QString::fromLatin1(view.record.MemoryName.data()).trimmed();
        } else {
            const protocol::TvView view = protocol::tvView(p.position, p.response, p.downloaded).value();
            base = files::baseName(view);
            name = view.caption;
        }
        const QString record = base + QStringLiteral(".qcrec");
        const QByteArray bytes = p.version == 1
            ? QStringLiteral("QuorvanColor record 1 %1 %2\n")
                    .arg(protocol::modeWord(mode), protocol::directoryEntryText(p.position))
                    .toLatin1()
                + p.response
            : files::recordFileBytes(mode, p.position, p.response, p.downloaded);
        writeFileOrDie(QDir(folder).filePath(record), bytes);
        entries << files::ArchiveEntry{p.position, name, record, base + QStringLiteral(".csv"),
                                       base + QStringLiteral(".svg")};
        names << record;
    }
    writeFileOrDie(QDir(folder).filePath(QStringLiteral("index.csv")), files::archiveIndex(entries));
    return names;
}

inline QList<FixturePosition> fixturePositions(const QList<int> &numbers)
{
    QList<FixturePosition> positions;
    for (const int n : numbers)
        positions << FixturePosition{n, {}};
    return positions;
}

// Every entry under a folder with its size and modification time, to show that nothing was written.
inline QStringList folderState(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    state.sort();
    state << QFileInfo(folder).lastModified().toString(Qt::ISODateWithMs);
    return state;
}
