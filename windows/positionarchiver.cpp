/*
 * Saves instrument positions into a newly made archive folder and remembers which instrument
 * answer each saved record came from. A save runs from the folder dialog through the new folder to
 * a job behind a progress box, with signals around the reading so that the owner can react. The
 * folder and answer numbers of the last finished job stay behind as shared state. When the session
 * later reports a range of answers in doubt, they are matched against it and the user is told
 * which records to save again.
 */
#include "windows/positionarchiver.h"

#include "archive/archivejob.h"
#include "files/archivefolder.h"
#include "files/names.h"
#include "protocol/directory.h"
#include "render/charts.h"
#include "windows/busycursor.h"
#include "windows/filedialogs.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/progressbox.h"

#include <QDir>

namespace windows {

PositionArchiver::PositionArchiver(session::InstrumentSession &session, base::MessageSink &messages, QWidget &window,
                                   const CommandParts &parts)
    : m_session(session)
    , m_messages(messages)
    , m_window(window)
    , m_parts(parts)
{
    connect(&session, &session::InstrumentSession::answersInDoubt, this, &PositionArchiver::answersInDoubt);
}

void PositionArchiver::answersInDoubt(quint64 first, quint64 last)
{
    QStringList positions;
    // The predicate also collects the names while it removes, so a record is reported once even if
    // a later range covers its answer again. Both ends count: for first 5 and last 7, records from
    // answers 5, 6 and 7 go and one from 8 stays.
    m_savedAnswers.removeIf([&](const std::pair<int, quint64> &saved) {
        const bool inDoubt = saved.second >= first && saved.second <= last;
        if (inDoubt)
            positions << protocol::directoryEntryText(saved.first);
        return inDoubt;
    });
    // Doubts about answers that gave no record of the last archive end here, as do those before
    // the first save.
    if (positions.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(m_savedFolder);
    m_messages.message(positions.size() == 1
                           ? QStringLiteral("The record saved as memory %1 in the archive %2 may be another "
                                            "position's: the meter sent an answer that was not asked for. Save "
                                            "the positions again.")
                                 .arg(positions.first(), folder)
                           : QStringLiteral("The records saved as memory %1 in the archive %2 may be other "
                                            "positions': the meter sent an answer that was not asked for. Save "
                                            "the positions again.")
                                 .arg(positions.join(QStringLiteral(", ")), folder));
}

void PositionArchiver::save(const QList<int> &positions, Reference reference)
{
    const std::optional<protocol::Mode> chosen = m_session.mode();
    if (!chosen)
        return;
    const protocol::Mode mode = *chosen;
    const bool sat = mode == protocol::Mode::Sat;

    const QString parent = m_parts.dialogs.existingFolder(&m_window, QStringLiteral("Save All Positions"),
                                                          m_parts.dialogs.startFolder(QDir::homePath()));
    // An empty path means no folder was chosen; it must not replace the remembered one.
    if (parent.isEmpty())
        return;
    m_parts.dialogs.setLastFolder(parent);
    const files::NewFolder made
        = files::makeNewFolder(parent, files::archiveFolderName(mode, m_session.clock().dateTime()));
    if (made.path.isEmpty()) {
        m_messages.message(
            QStringLiteral("Cannot create a folder in %1: %2").arg(QDir::toNativeSeparators(parent), made.reason));
        return;
    }
    const QString &folder = made.path;

    emit readingStarted(sat ? QStringLiteral("Reading instrument...")
                            : QStringLiteral("Retrieving data from instrument"));
    const bool shown = reference == Reference::Shown;
    // A null reference leaves each position drawn alone.
    render::ChartPictures pictures(m_parts.form2.viewSettings(), m_parts.form2.chartSize(), m_parts.form4.chartSize(),
                                   shown ? m_parts.form2.reference() : nullptr,
                                   shown ? m_parts.form4.reference() : nullptr);
    archive::ArchiveJob job(m_session, pictures, mode, folder, positions);
    const archive::ArchiveResult result
        = whileBusy([&job] { return runWithProgressBox(job, QStringLiteral("Save All Positions")); });
    // The job took back the records that came in doubt while it ran; a doubt
    // from now on about those it saved is told here.
    m_savedFolder = folder;
    // Replaced together with the folder, since a warning names both; records of the archive before
    // are no longer tracked. Both are set before the summary is shown, so a doubt arriving from
    // then on finds the new archive.
    m_savedAnswers = result.answers;

    emit readingFinished();
    m_messages.message(result.summary());
}

}
