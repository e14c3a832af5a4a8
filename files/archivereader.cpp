#include "files/archivereader.h"

#include "files/archivefolder.h"
#include "files/csv.h"
#include "files/recordfile.h"
#include "jobs/steppedjob.h"
#include "protocol/directory.h"
#include "protocol/limits.h"
#include "protocol/record.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace files {

namespace {

// An index of 100 rows is a few kilobytes.
constexpr qint64 MaxIndexBytes = 1024 * 1024;

// A damaged archive of a full memory has a few hundred problems; a box's
// details list this many, so that a hostile index of a million bad lines
// cannot fill them, and count the rest.
constexpr qsizetype MaxListedProblems = 1000;

// No file system keeps a longer file name.
constexpr qsizetype MaxFileNameLength = 255;

// A row of the index, or a record file found without one (position -1).
struct Row
{
    int position = -1;
    // Empty when the index's name is not UTF-8: then the folder's record file
    // of the position is taken, as when there is no index.
    QString file;
    int line = 0;
};

// A name of a file in the folder itself, never one that leads out of it, nor
// one that the system would read only up to a NUL.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name.size() <= MaxFileNameLength && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

// The mode the program's file names give, when all of them give the same.
std::optional<protocol::Mode> modeOfNames(const QList<Row> &rows)
{
    std::optional<protocol::Mode> mode;
    for (const Row &row : rows) {
        if (row.file.isEmpty())
            continue;
        std::optional<protocol::Mode> named;
        for (const protocol::Mode m : {protocol::Mode::Sat, protocol::Mode::Tv}) {
            if (row.file.startsWith(protocol::modeWord(m) + u'-'))
                named = m;
        }
        if (!named || (mode && *mode != *named))
            return std::nullopt;
        mode = named;
    }
    return mode;
}

class Reader
{
public:
    explicit Reader(const QString &folder)
        : m_dir(folder)
        , m_indexPath(m_dir.filePath(QStringLiteral("index.csv")))
    {
        m_archive.folder = QFileInfo(folder).absoluteFilePath();
    }

    OpenedArchive read()
    {
        std::error_code error;
        if (!std::filesystem::is_directory(QFileInfo(m_archive.folder).filesystemFilePath(), error))
            return refuse(error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("not a folder"));
        // Without an index the folder's record files are read, which is no problem.
        const bool indexed = QFileInfo::exists(m_indexPath);
        std::optional<QList<Row>> rows;
        if (indexed) {
            const std::variant<QByteArray, QString> index
                = readFileAtMost(m_indexPath, MaxIndexBytes, QStringLiteral("larger than 1 MB"));
            if (const QString *reason = std::get_if<QString>(&index))
                problem(m_indexPath, *reason);
            else
                rows = indexRows(std::get<QByteArray>(index));
        }
        if (!rows) {
            rows = recordFiles();
            if (rows->isEmpty() && !indexed)
                return refuse(QStringLiteral("there is neither an index.csv nor a record file in it"));
        } else if (rows->isEmpty() && m_archive.problems.isEmpty()) {
            return refuse(QStringLiteral("index.csv lists no position"));
        }
        m_mode = modeOfNames(*rows);
        for (const Row &row : std::as_const(*rows))
            readRecord(row);
        if (m_archive.positions.isEmpty())
            return refuse(QStringLiteral("none of its records can be read"));
        m_archive.mode = *m_mode;
        return m_archive;
    }

private:
    OpenedArchive refuse(const QString &reason)
    {
        // A refused archive carries no positions, but the problems collected so far remain and
        // tell the details.
        m_archive.positions.clear();
        m_archive.refusal = QStringLiteral("Cannot open archive %1: %2").arg(native(m_archive.folder), reason);
        return m_archive;
    }

    static QString native(const QString &path) { return QDir::toNativeSeparators(path); }

    // A problem of the folder, once however often it is met.
    void problem(const QString &path, const QString &reason)
    {
        const QString text = cannotOpenText(native(path), reason);
        if (!m_named.contains(text)) {
            m_named.insert(text);
            list([&]() -> const QString & { return text; });
        }
    }

    // A row's problem names its line, so it is met once.
    template<typename Why>
    void rowProblem(int line, const Why &why)
    {
        list([&] { return cannotOpenText(native(m_indexPath), QStringLiteral("line %1: ").arg(line) + why()); });
    }

    // Past the listed problems one is only counted, and its text is not made.
    template<typename Text>
    void list(const Text &text)
    {
        if (m_archive.problems.size() < MaxListedProblems)
            m_archive.problems << text();
        else
            ++m_archive.unlistedProblems;
    }

    // The rows of the index; none when it is no archive index at all, and the
    // folder's record files are read instead.
    std::optional<QList<Row>> indexRows(const QByteArray &bytes)
    {
        CsvReader reader(bytes);
        CsvRecord r;
        const QStringList columns = archiveIndexColumns();
        QStringList header;
        if (reader.next(r)) {
            for (const QByteArray &field : std::as_const(r.fields))
                header << QString::fromUtf8(field);
        }
        if (header != columns) {
            problem(m_indexPath, QStringLiteral("not an archive index"));
            return std::nullopt;
        }
        QList<Row> rows;
        while (reader.next(r)) {
            const auto bad = [&](const auto &why) { rowProblem(r.line, why); };
            if (r.unclosed) {
                bad([] { return QStringLiteral("a quote is not closed"); });
            } else if (r.fields.size() != columns.size()) {
                bad([&] { return QStringLiteral("%1 fields, not %2").arg(r.fields.size()).arg(columns.size()); });
            } else if (const QString position = QString::fromUtf8(r.fields[0]); !isPositionText(position)) {
                bad([&] { return QStringLiteral("bad memory position %1").arg(quoted(position)); });
            } else if (!QByteArrayView(r.fields[2]).isValidUtf8()) {
                rows << Row{position.toInt(), {}, r.line};
            } else if (const QString file = QString::fromUtf8(r.fields[2]); !isPlainFileName(file)) {
                bad([&] { return QStringLiteral("%1 names no file in the folder").arg(quoted(file)); });
            } else {
                rows << Row{position.toInt(), file, r.line};
            }
        }
        return rows;
    }

    QList<Row> recordFiles() const
    {
        QList<Row> rows;
        // Sorted by name, so the order of the positions does not depend on the file system.
        for (const QString &name : m_dir.entryList({QStringLiteral("*.qcrec")}, QDir::Files, QDir::Name))
            rows << Row{-1, name};
        return rows;
    }

    // Each file is read once, however many rows name it.
    RecordFileResult recordFile(const QString &name)
    {
        auto found = m_read.constFind(name);
        if (found == m_read.cend())
            found = m_read.insert(name, readRecordFile(m_dir.filePath(name)));
        return *found;
    }

    // The first of the folder's record files, in the order of their names,
    // that holds the position; empty when none does.
    QString folderFileOf(int position)
    {
        if (!m_folderFiles) {
            m_folderFiles.emplace();
            for (const Row &row : recordFiles()) {
                const RecordFileResult result = recordFile(row.file);
                if (const auto *saved = std::get_if<SavedRecord>(&result);
                    saved && !m_folderFiles->contains(saved->position))
                    m_folderFiles->insert(saved->position, row.file);
            }
        }
        return m_folderFiles->value(position);
    }

    void readRecord(Row row)
    {
        if (row.file.isEmpty()) {
            row.file = folderFileOf(row.position);
            if (row.file.isEmpty()) {
                rowProblem(row.line, [&] {
                    return QStringLiteral(
                               "a file name that is not UTF-8, and no record file of memory %1 in the folder")
                        .arg(protocol::directoryEntryText(row.position));
                });
                return;
            }
        }
        const QString path = m_dir.filePath(row.file);
        const RecordFileResult result = recordFile(row.file);
        if (const QString *reason = std::get_if<QString>(&result)) {
            problem(path, *reason);
            return;
        }
        const SavedRecord &saved = std::get<SavedRecord>(result);
        if (!m_mode)
            m_mode = saved.mode;
        if (saved.mode != *m_mode) {
            problem(path, otherModeReason(saved.mode, *m_mode));
            return;
        }
        const QString position = protocol::directoryEntryText(saved.position);
        if (row.position >= 0 && saved.position != row.position) {
            problem(path,
                    QStringLiteral("memory %1, not memory %2 as index.csv says")
                        .arg(position, protocol::directoryEntryText(row.position)));
            return;
        }
        if (m_archive.find(saved.position)) {
            problem(path, QStringLiteral("a second record of memory %1").arg(position));
            return;
        }
        // The reader has decoded the response already, so the view is there.
        m_archive.positions << ArchivedPosition{path, *recordView(saved)};
    }

    QDir m_dir;
    QString m_indexPath;
    OpenedArchive m_archive;
    std::optional<protocol::Mode> m_mode;
    QSet<QString> m_named;
    QHash<QString, RecordFileResult> m_read;
    std::optional<QHash<int, QString>> m_folderFiles;
};

}

int ArchivedPosition::position() const
{
    return std::visit([](const auto &v) { return v.memoryNumber; }, view);
}

protocol::Mode ArchivedPosition::mode() const
{
    return std::holds_alternative<protocol::SatView>(view) ? protocol::Mode::Sat : protocol::Mode::Tv;
}

QString ArchivedPosition::name() const
{
    // The name is read up to its first zero byte, and blanks around it are dropped.
    if (const auto *sat = std::get_if<protocol::SatView>(&view))
        return QString::fromLatin1(sat->record.MemoryName.data()).trimmed();
    return std::get<protocol::TvView>(view).caption;
}

QDateTime ArchivedPosition::downloaded() const
{
    return std::visit([](const auto &v) { return v.downloaded; }, view);
}

protocol::ReferenceTrace ArchivedPosition::reference() const
{
    return std::visit([](const auto &v) { return referenceOf(v); }, view);
}

// The earliest and the latest download time. Both are invalid without positions and equal when
// there is just one.
std::pair<QDateTime, QDateTime> OpenedArchive::downloadSpan() const
{
    std::pair<QDateTime, QDateTime> span;
    for (const ArchivedPosition &p : positions) {
        const QDateTime t = p.downloaded();
        if (!span.first.isValid() || t < span.first)
            span.first = t;
        if (!span.second.isValid() || t > span.second)
            span.second = t;
    }
    return span;
}

// The result points into positions, so it is valid only as long as that list is not changed; null
// when the position is not there.
const ArchivedPosition *OpenedArchive::find(int position) const
{
    const auto found = std::find_if(positions.begin(), positions.end(),
                                    [position](const ArchivedPosition &p) { return p.position() == position; });
    return found == positions.end() ? nullptr : &*found;
}

OpenedArchive readArchive(const QString &folder)
{
    // A hostile index takes up to a third of a second to read, and a folder on
    // a slow disk longer: far longer than a frame.
    OpenedArchive archive;
    jobs::runOffThread([&] { archive = Reader(folder).read(); });
    protocol::MarkerSequence markers;
    for (ArchivedPosition &p : archive.positions) {
        if (const auto *sat = std::get_if<protocol::SatView>(&p.view))
            p.marker = markers.next(*sat);
    }
    return archive;
}

// Both archives must be of the same mode, which is asserted in debug builds only. The references
// run parallel to archive.positions, with an empty one where the earlier archive lacks that
// memory; memories found only in the earlier archive do not appear.
ArchiveComparison compareArchives(const OpenedArchive &archive, const OpenedArchive &earlier)
{
    Q_ASSERT(archive.mode == earlier.mode);
    ArchiveComparison comparison{earlier.folder, {}};
    for (const ArchivedPosition &p : archive.positions) {
        const ArchivedPosition *counterpart = earlier.find(p.position());
        comparison.references << (counterpart ? std::optional(counterpart->reference()) : std::nullopt);
    }
    return comparison;
}

ReadingPoint readingPoint(const ArchivedPosition &position)
{
    if (const auto *sat = std::get_if<protocol::SatView>(&position.view)) {
        const int point = protocol::pointNearestMarker(*sat);
        return {sat->record.FreqValues[size_t(point)], sat->record.LevelValues[size_t(point)],
                protocol::occurrence(sat->record.FreqValues, point)};
    }
    const protocol::TvView &tv = std::get<protocol::TvView>(position.view);
    const int peak = protocol::peakPoint(tv);
    return {tv.record.FreqValues[size_t(peak)], tv.record.LevelValues[size_t(peak)],
            protocol::occurrence(tv.record.FreqValues, peak)};
}

std::optional<protocol::Judgement> judgement(const ArchivedPosition &position,
                                             const std::optional<protocol::Limits> &limits)
{
    if (std::holds_alternative<protocol::SatView>(position.view))
        return position.marker ? protocol::judgeIf(*position.marker, limits) : std::nullopt;
    return protocol::judgeIf(std::get<protocol::TvView>(position.view), limits);
}

}
