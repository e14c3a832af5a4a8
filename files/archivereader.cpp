#include "files/archivereader.h"

#include "files/archivefolder.h"
#include "files/recordfile.h"
#include "protocol/directory.h"
#include "protocol/record.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace files {

namespace {

// An index of 100 rows is a few kilobytes.
constexpr qint64 MaxIndexBytes = 1024 * 1024;

struct CsvRecord
{
    int line = 0;
    QStringList fields;
    // The text ends inside a quote of this record.
    bool unclosed = false;
};

// The records of a CSV text as csvField() quotes them, with the line each
// starts on; empty lines are skipped.
QList<CsvRecord> csvRecords(const QString &text)
{
    QList<CsvRecord> records;
    CsvRecord record{1, {QString()}};
    int line = 1;
    bool quoted = false;
    const auto finish = [&] {
        if (record.fields.size() > 1 || !record.fields.first().isEmpty())
            records << record;
        record = {line, {QString()}};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n')
            ++line;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                record.fields.last() += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                record.fields.last() += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record.fields << QString();
        } else if (c == u'\n') {
            // A copy made on Windows may end its lines with CR LF.
            if (record.fields.last().endsWith(u'\r'))
                record.fields.last().chop(1);
            finish();
        } else {
            record.fields.last() += c;
        }
    }
    record.unclosed = quoted;
    finish();
    return records;
}

// A row of the index, or a record file found without one (position -1).
struct Row
{
    int position = -1;
    QString file;
};

// A name of a file in the folder itself, never one that leads out of it.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(u'\\');
}

// The mode the program's file names give, when all of them give the same.
std::optional<protocol::Mode> modeOfNames(const QList<Row> &rows)
{
    std::optional<protocol::Mode> mode;
    for (const Row &row : rows) {
        std::optional<protocol::Mode> named;
        for (const protocol::Mode m : {protocol::Mode::Sat, protocol::Mode::Tv}) {
            if (row.file.startsWith(modeWord(m) + u'-'))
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
    {
        m_archive.folder = QFileInfo(folder).absoluteFilePath();
    }

    OpenedArchive read()
    {
        std::error_code error;
        if (!std::filesystem::is_directory(QFileInfo(m_archive.folder).filesystemFilePath(), error))
            return refuse(error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("not a folder"));
        const QString indexPath = m_dir.filePath(QStringLiteral("index.csv"));
        const std::variant<QByteArray, QString> index
            = readFileAtMost(indexPath, MaxIndexBytes, QStringLiteral("larger than 1 MB"));
        std::optional<QList<Row>> rows;
        if (const QString *reason = std::get_if<QString>(&index))
            problem(indexPath, *reason);
        else
            rows = indexRows(indexPath, std::get<QByteArray>(index));
        if (!rows) {
            rows = recordFiles();
            if (rows->isEmpty() && !QFileInfo::exists(indexPath)) {
                m_archive.problems.clear();
                return refuse(QStringLiteral("there is neither an index.csv nor a record file in it"));
            }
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
        m_archive.positions.clear();
        m_archive.refusal = QStringLiteral("Cannot open archive %1: %2").arg(native(m_archive.folder), reason);
        return m_archive;
    }

    static QString native(const QString &path) { return QDir::toNativeSeparators(path); }

    void problem(const QString &path, const QString &reason)
    {
        const QString text = cannotOpenText(native(path), reason);
        if (!m_archive.problems.contains(text))
            m_archive.problems << text;
    }

    // The rows of the index; none when it is no archive index at all, and the
    // folder's record files are read instead.
    std::optional<QList<Row>> indexRows(const QString &indexPath, const QByteArray &bytes)
    {
        const QList<CsvRecord> records = csvRecords(QString::fromUtf8(bytes));
        const QStringList columns = archiveIndexColumns();
        if (records.isEmpty() || records.first().fields != columns) {
            problem(indexPath, QStringLiteral("not an archive index"));
            return std::nullopt;
        }
        QList<Row> rows;
        for (qsizetype i = 1; i < records.size(); ++i) {
            const CsvRecord &r = records[i];
            const auto bad
                = [&](const QString &why) { problem(indexPath, QStringLiteral("line %1: ").arg(r.line) + why); };
            if (r.unclosed)
                bad(QStringLiteral("a quote is not closed"));
            else if (r.fields.size() != columns.size())
                bad(QStringLiteral("%1 fields, not %2").arg(r.fields.size()).arg(columns.size()));
            else if (!isPositionText(r.fields[0]))
                bad(QStringLiteral("bad memory position %1").arg(quoted(r.fields[0])));
            else if (!isPlainFileName(r.fields[2]))
                bad(QStringLiteral("%1 names no file in the folder").arg(quoted(r.fields[2])));
            else
                rows << Row{r.fields[0].toInt(), r.fields[2]};
        }
        return rows;
    }

    QList<Row> recordFiles() const
    {
        QList<Row> rows;
        for (const QString &name : m_dir.entryList({QStringLiteral("*.qcrec")}, QDir::Files, QDir::Name))
            rows << Row{-1, name};
        return rows;
    }

    void readRecord(const Row &row)
    {
        const QString path = m_dir.filePath(row.file);
        const RecordFileResult result = readRecordFile(path);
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
    OpenedArchive m_archive;
    std::optional<protocol::Mode> m_mode;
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

const ArchivedPosition *OpenedArchive::find(int position) const
{
    const auto found = std::find_if(positions.begin(), positions.end(),
                                    [position](const ArchivedPosition &p) { return p.position() == position; });
    return found == positions.end() ? nullptr : &*found;
}

OpenedArchive readArchive(const QString &folder)
{
    OpenedArchive archive = Reader(folder).read();
    protocol::MarkerSequence markers;
    for (ArchivedPosition &p : archive.positions) {
        if (const auto *sat = std::get_if<protocol::SatView>(&p.view))
            p.marker = markers.next(*sat);
    }
    return archive;
}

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
        const size_t point = size_t(protocol::pointNearestMarker(*sat));
        return {sat->record.FreqValues[point], sat->record.LevelValues[point]};
    }
    const protocol::TvRecord &tv = std::get<protocol::TvView>(position.view).record;
    const auto levels = tv.LevelValues.begin();
    const size_t peak = size_t(std::max_element(levels, levels + protocol::PointCount) - levels);
    return {tv.FreqValues[peak], tv.LevelValues[peak]};
}

std::optional<double> deltaAtReadingPoint(const ArchivedPosition &position, const protocol::ReferenceTrace &reference)
{
    const ReadingPoint point = readingPoint(position);
    const std::optional<double> level = reference.levelAt(point.frequency);
    if (!level)
        return std::nullopt;
    return point.level - *level;
}

}
