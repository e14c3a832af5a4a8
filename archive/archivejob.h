#pragma once

#include "files/archivefolder.h"
#include "files/names.h"
#include "files/recorddata.h"
#include "jobs/steppedjob.h"
#include "session/instrumentsession.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace archive {

// Draws the chart picture of a record for the archive. The program supplies one
// that draws as the chart windows do.
class PictureRenderer
{
public:
    virtual ~PictureRenderer() = default;
    // SVG.
    virtual QByteArray picture(const protocol::SatView &view) = 0;
    virtual QByteArray picture(const protocol::TvView &view) = 0;
};

// How an archive ended.
struct ArchiveResult
{
    protocol::Mode mode = protocol::Mode::Sat;
    QString folder;
    qsizetype saved = 0;
    qsizetype total = 0;
    // Why it ended early: "Cancelled before memory 07." or "Reading memory 07
    // failed."; empty when every position was read.
    QString ending;
    // "Cannot write <file>: <reason>" for the first file that could not be
    // written, and for index.csv and archive.xlsx when they could not be written either.
    QStringList writeErrors;
    // Each position saved, in the index's order, with the instrument's answer
    // its record came from.
    QList<std::pair<int, quint64>> answers;

    // "Saved 8 of 8 SAT positions to <folder>", then a line for each reason it ended early.
    QString summary() const;
};

// Saves the listed positions of the instrument's memory into a folder: for
// each its record file, CSV and picture, then index.csv and archive.xlsx,
// which list the same positions. It reads a position a step, through the
// session, so run() returns only when the archive has ended, with the event
// loop served all along: the files of a record are written, one per pass of
// the loop, while the next record is read. A record whose answer comes in
// doubt while the archive runs is taken out of it, files and all, and read
// again after the others. The caller keeps the windows from starting other
// reads meanwhile. Its progress, before each read, counts the positions
// saved: "Reading memory 07 (2 of 8)...".
class ArchiveJob : public jobs::Job<ArchiveResult>
{
public:
    // positions in the order they are read; the folder exists and is empty.
    ArchiveJob(session::InstrumentSession &session, PictureRenderer &pictures, protocol::Mode mode,
               const QString &folder, QList<int> positions, QObject *parent = nullptr);
    ~ArchiveJob() override;

    // Ends the read under way within a tick; what was read before it is saved.
    void cancel() override;

protected:
    ArchiveResult result() override;

private:
    // The files of one record, each written by one step; a step is false when its file could not be.
    using Steps = QList<std::function<bool()>>;

    // Reads the next position and has the files of the one before written meanwhile.
    void readStep();
    void showProgress();
    // The steps that save the record read, or why the read failed.
    session::ReadResult<Steps> read(int position);
    template<typename View>
    Steps stepsFor(const View &view, const QString &name, quint64 answer);
    // Adds a position whose files are written, in the order of the positions asked for.
    void addEntry(const files::ArchiveEntry &entry, const files::RecordData &data, quint64 answer);
    // Takes the records read from answers in doubt out of the archive and
    // asks for them again; a position whose records were in doubt twice is
    // given back instead.
    std::optional<int> takeBackInDoubt();
    // Hands the files of the record read to m_files, a step each.
    void writeLater(const Steps &steps);
    // Writes what is left of them; false once a file could not be written.
    bool finishFiles();
    void writeIndex();
    bool failed(const QString &path, const QString &reason, const QStringList &written);

    session::InstrumentSession &m_session;
    PictureRenderer &m_pictures;
    protocol::Mode m_mode;
    QString m_folder;
    QList<int> m_positions;
    // The positions asked for at the start.
    qsizetype m_asked;
    qsizetype m_next = 0;
    // Why it ended early.
    QString m_ending;
    jobs::SteppedJob m_files;
    QList<files::ArchiveEntry> m_entries;
    // The data of each entry, for archive.xlsx, and the answer its record came from.
    QList<files::RecordData> m_records;
    QList<quint64> m_answers;
    // The position whose files m_files write, and its answer.
    int m_stepsPosition = -1;
    quint64 m_stepsAnswer = 0;
    // The answers in doubt, first to last, since they were last taken back.
    std::optional<std::pair<quint64, quint64>> m_inDoubt;
    QStringList m_errors;
};

}
