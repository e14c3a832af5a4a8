/*
 * Saves a list of memory positions, one read at a time, and writes the files of each record while
 * the next one is read. A read step starts the queued file steps, waits in the session for the
 * next record, finishes the files left over and queues those of the new record. A position enters
 * the parallel lists of entries, data and answers only when its third file is written, so
 * index.csv and archive.xlsx list whole positions. A failed read, a cancel or a write error ends
 * the chain simply because no further read step is added; result() then still writes the index
 * files.
 */
#include "archive/archivejob.h"

#include "files/csv.h"
#include "files/recorddata.h"
#include "files/recordfile.h"
#include "files/safewrite.h"
#include "files/workbook.h"
#include "protocol/directory.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace archive {

namespace {

QString cannotWrite(const QString &path, const QString &reason)
{
    // One arg() call fills both places, so a path that itself contains "%2" is not mistaken for
    // the place of the reason.
    return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString memoryText(const char *format, int position)
{
    return QString::fromLatin1(format).arg(protocol::directoryEntryText(position));
}

}

QString ArchiveResult::summary() const
{
    // The folder goes in with the last arg() call, so a percent sign in its name is not taken for
    // a place to fill.
    QString text = QStringLiteral("Saved %1 of %2 %3 positions to %4")
                       .arg(saved)
                       .arg(total)
                       .arg(protocol::modeWord(mode), QDir::toNativeSeparators(folder));
    QStringList lines{ending};
    lines += writeErrors;
    for (const QString &line : std::as_const(lines)) {
        // The ending is empty when every position was read, and an archive without errors is then
        // summed up in one line.
        if (!line.isEmpty())
            text += QStringLiteral("\r\n") + line;
    }
    return text;
}

// m_asked is taken from the member, as the parameter is already moved from, and stays fixed while
// m_positions grows by the positions to read again.
ArchiveJob::ArchiveJob(session::InstrumentSession &session, PictureRenderer &pictures, protocol::Mode mode,
                       const QString &folder, QList<int> positions, QObject *parent)
    : Job(parent)
    , m_session(session)
    , m_pictures(pictures)
    , m_mode(mode)
    , m_folder(folder)
    , m_positions(std::move(positions))
    , m_asked(m_positions.size())
{
    // Ranges are merged into one that covers them all: 3 to 5 and then 9 to 10 give 3 to 10, so
    // answers 6 to 8 are read again as well.
    connect(&session, &session::InstrumentSession::answersInDoubt, this, [this](quint64 first, quint64 last) {
        m_inDoubt = m_inDoubt ? std::pair(std::min(first, m_inDoubt->first), std::max(last, m_inDoubt->second))
                              : std::pair(first, last);
    });
    // showProgress() looks up the position at m_next, so an empty list must not reach it.
    if (!m_positions.isEmpty()) {
        showProgress();
        addStep([this] { readStep(); });
    }
}

ArchiveJob::~ArchiveJob() = default;

void ArchiveJob::cancel()
{
    Job::cancel();
    m_session.cancelRead();
}

void ArchiveJob::showProgress()
{
    // A record whose files are queued counts as done. With one entry saved and one record queued
    // out of 8, the text says "3 of 8". Counting these instead of m_next keeps a position that is
    // read again from being counted twice.
    const int done = int(m_entries.size()) + (m_files.hasSteps() ? 1 : 0);
    setProgress({done, int(m_asked),
                 QStringLiteral("Reading memory %1 (%2 of %3)...")
                     .arg(protocol::directoryEntryText(m_positions[m_next]))
                     .arg(done + 1)
                     .arg(m_asked)});
}

void ArchiveJob::readStep()
{
    const int position = m_positions[m_next];
    // The files of the record before are written during the read's waits.
    m_files.start();
    session::ReadResult<Steps> next = read(position);
    // The record before is completed even when this read failed. If one of its files could not be
    // written, the record just read is dropped and the archive ends.
    if (!finishFiles())
        return;
    if (!next) {
        // A cancel can show in the job or as the read's failure; either gives the cancelled text.
        const bool cancelled = isCancelled() || next.failure == session::Failure::Cancelled;
        m_ending = memoryText(cancelled ? "Cancelled before memory %1." : "Reading memory %1 failed.", position);
        return;
    }
    writeLater(*next);
    // The queued record has no entry yet, so takeBackInDoubt() needs its position and answer from
    // here.
    m_stepsPosition = position;
    m_stepsAnswer = next.answer;
    if (const std::optional<int> lost = takeBackInDoubt()) {
        m_ending = memoryText("Reading memory %1 failed.", *lost);
        return;
    }
    // takeBackInDoubt() may just have appended positions, so the size is looked at afresh after
    // each read.
    if (++m_next < m_positions.size()) {
        showProgress();
        addStep([this] { readStep(); });
    }
}

ArchiveResult ArchiveJob::result()
{
    // A cancel that came while the progress was shown ends the archive before the next read.
    if (m_ending.isEmpty() && m_errors.isEmpty() && m_next < m_positions.size())
        m_ending = memoryText("Cancelled before memory %1.", m_positions[m_next]);
    // No read follows the last record, so its files are still queued and are written here.
    finishFiles();
    writeIndex();
    ArchiveResult result{m_mode, m_folder, m_entries.size(), m_asked, m_ending, m_errors, {}};
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        result.answers.append({m_entries[i].position, m_answers[i]});
    return result;
}

session::ReadResult<ArchiveJob::Steps> ArchiveJob::read(int position)
{
    if (m_mode == protocol::Mode::Sat) {
        const session::ReadResult<protocol::SatView> view = m_session.readSatRecord(position);
        if (!view)
            return session::ReadResult<Steps>::failed(view.failure);
        // readStep() looks at the failure only when the read gave nothing, so the value passed
        // with a good read has no effect.
        return {stepsFor(*view, QString::fromLatin1(view->record.MemoryName.data()).trimmed(), view.answer),
                session::Failure::Exchange, view.answer};
    }
    const session::ReadResult<protocol::TvView> view = m_session.readTvRecord(position);
    if (!view)
        return session::ReadResult<Steps>::failed(view.failure);
    return {stepsFor(*view, view->caption, view.answer), session::Failure::Exchange, view.answer};
}

// The steps run after read() has returned and its view is gone. Capturing by value copies the view
// itself, although it is passed by reference.
template<typename View>
ArchiveJob::Steps ArchiveJob::stepsFor(const View &view, const QString &name, quint64 answer)
{
    const QDir folder(m_folder);
    const QString base = files::baseName(view);
    const files::ArchiveEntry entry{view.memoryNumber, name, base + QStringLiteral(".qcrec"),
                                    base + QStringLiteral(".csv"), base + QStringLiteral(".svg")};
    const QString recordPath = folder.filePath(entry.recordFile);
    const QString csvPath = folder.filePath(entry.csvFile);
    const QString picturePath = folder.filePath(entry.pictureFile);
    const protocol::Mode mode = m_mode;
    const files::RecordData data = files::recordData(view);
    // One file a step, so that the event loop is served between them.
    return {[=, this] {
                // The write functions give a reason only on failure; failed() then makes the step
                // false.
                const auto reason
                    = files::writeRecordFile(recordPath, mode, view.memoryNumber, view.response, view.downloaded);
                return !reason || failed(recordPath, *reason, {});
            },
            [=, this] {
                const auto reason = files::writeWhole(csvPath, files::csv(data));
                return !reason || failed(csvPath, *reason, {recordPath});
            },
            [=, this] {
                const auto reason = files::writeWhole(picturePath, m_pictures.picture(view));
                if (reason)
                    return failed(picturePath, *reason, {recordPath, csvPath});
                // Only now are all three files there, so only now may the index list the position.
                addEntry(entry, data, answer);
                return true;
            }};
}

void ArchiveJob::addEntry(const files::ArchiveEntry &entry, const files::RecordData &data, quint64 answer)
{
    // indexOf() finds the first place of a position, so one read again returns to its old place.
    // With 3, 5, 8 asked and 5 appended again, the entries 3 and 8 have places 0 and 2, and 5 with
    // place 1 goes between them.
    const auto asked = [this](int position) { return m_positions.indexOf(position); };
    const qsizetype at = std::count_if(m_entries.cbegin(), m_entries.cend(), [&](const files::ArchiveEntry &e) {
        return asked(e.position) < asked(entry.position);
    });
    m_entries.insert(at, entry);
    m_records.insert(at, data);
    m_answers.insert(at, answer);
}

std::optional<int> ArchiveJob::takeBackInDoubt()
{
    if (!m_inDoubt)
        return std::nullopt;
    // The range is cleared as it is taken, so each doubt is handled once.
    const std::pair<quint64, quint64> range = *std::exchange(m_inDoubt, std::nullopt);
    const auto inDoubt = [&](quint64 answer) { return answer >= range.first && answer <= range.second; };
    QList<int> again;
    // Going backwards keeps the indexes still to come valid while entries are removed; prepend()
    // restores their order.
    for (qsizetype i = m_entries.size(); i-- > 0;) {
        if (!inDoubt(m_answers[i]))
            continue;
        const QDir folder(m_folder);
        for (const QString &file : {m_entries[i].recordFile, m_entries[i].csvFile, m_entries[i].pictureFile})
            QFile::remove(folder.filePath(file));
        again.prepend(m_entries[i].position);
        m_entries.removeAt(i);
        m_records.removeAt(i);
        m_answers.removeAt(i);
    }
    // The files of the record read last are not begun yet.
    if (m_files.hasSteps() && inDoubt(m_stepsAnswer)) {
        m_files.clearSteps();
        again << m_stepsPosition;
    }
    // A position found twice in the list was appended by an earlier doubt, so it is given up. This
    // relies on a starting list without duplicates.
    for (const int position : std::as_const(again)) {
        if (m_positions.count(position) > 1)
            return position;
        m_positions << position;
    }
    return std::nullopt;
}

void ArchiveJob::writeLater(const Steps &steps)
{
    // A step that fails has already removed the record's earlier files; clearing the queue keeps
    // its later ones from being written.
    for (const std::function<bool()> &step : steps) {
        m_files.addStep([this, step] {
            if (!step())
                m_files.clearSteps();
        });
    }
}

bool ArchiveJob::finishFiles()
{
    m_files.finishSteps();
    // The errors seen here come from record files alone, as writeIndex() adds its own after the
    // last call.
    return m_errors.isEmpty();
}

void ArchiveJob::writeIndex()
{
    const QDir folder(m_folder);
    const QString index = folder.filePath(QStringLiteral("index.csv"));
    // A failure here does not keep the workbook from being tried; each adds its own error.
    if (const std::optional<QString> reason = files::writeWhole(index, files::archiveIndex(m_entries)))
        m_errors << cannotWrite(index, *reason);
    const QString workbook = folder.filePath(QStringLiteral("archive.xlsx"));
    if (const std::optional<QString> reason = files::writeArchiveWorkbook(workbook, m_entries, m_records))
        m_errors << cannotWrite(workbook, *reason);
}

// The index lists whole positions only, so the files already written for this one go again.
bool ArchiveJob::failed(const QString &path, const QString &reason, const QStringList &written)
{
    for (const QString &file : written)
        QFile::remove(file);
    m_errors << cannotWrite(path, reason);
    // Always false, so a step can return this call as its own outcome.
    return false;
}

}
