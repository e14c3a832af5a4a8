#include "archive/archivejob.h"
#include "files/archivefolder.h"
#include "files/names.h"
#include "protocol/directory.h"
#include "windows/busycursor.h"
#include "windows/charts.h"
#include "windows/filedialogs.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QProgressDialog>
#include <QStyle>

namespace windows {

void TForm1::saveAllPositions()
{
    // The shortcut reaches here in states the menu never shows the command in.
    updateSaveAll();
    if (!m_saveAll->isEnabled() || !m_form2 || !m_form4)
        return;
    // A list read before any mode was chosen was read as in TV mode.
    const protocol::Mode mode = m_session.mode().value_or(protocol::Mode::Tv);
    const bool sat = mode == protocol::Mode::Sat;
    QList<int> positions;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (const std::optional<int> number = protocol::memoryNumber(ComboBox1->itemText(i)))
            positions << *number;
    }

    const QString lastFolder = m_dialogs->lastFolder();
    const QString parent = m_dialogs->existingFolder(this, QStringLiteral("Save All Positions"),
                                                     lastFolder.isEmpty() ? QDir::homePath() : lastFolder);
    if (parent.isEmpty())
        return;
    m_dialogs->setLastFolder(parent);
    const files::NewFolder made
        = files::makeNewFolder(parent, files::archiveFolderName(mode, QDateTime::currentDateTime()));
    if (made.path.isEmpty()) {
        m_messages.message(
            QStringLiteral("Cannot create a folder in %1: %2").arg(QDir::toNativeSeparators(parent), made.reason));
        return;
    }
    const QString &folder = made.path;

    setEnabled(false);
    setStatus(sat ? QStringLiteral("Reading instrument...") : QStringLiteral("Retrieving data from instrument"));
    ChartPictures pictures(m_form2->viewSettings(), m_form2->chartSize(), m_form4->chartSize(), m_form2->reference(),
                           m_form4->reference());
    archive::ArchiveJob job(m_session, pictures, mode, folder, positions);
    QProgressDialog progress(QString(), QStringLiteral("Cancel"), 0, int(positions.size()));
    progress.setWindowTitle(QStringLiteral("Save All Positions"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    // Window managers draw the title in bold beside the window's icon and
    // buttons; sized for its label alone, the box cut the title short.
    QFont titleFont = progress.font();
    titleFont.setBold(true);
    const int titleBar = progress.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &progress);
    progress.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(progress.windowTitle()) + 5 * titleBar);
    connect(&progress, &QProgressDialog::canceled, &job, &archive::ArchiveJob::cancel);
    connect(&job, &archive::ArchiveJob::progressChanged, &progress, [&](qsizetype done, int position) {
        progress.setLabelText(QStringLiteral("Reading memory %1 (%2 of %3)...")
                                  .arg(protocol::directoryEntryText(position))
                                  .arg(done + 1)
                                  .arg(positions.size()));
        progress.setValue(int(done));
    });
    progress.show();
    const archive::ArchiveResult result = whileBusy([&job] { return job.run(); });
    progress.hide();

    setStatus(QString());
    setEnabled(true);
    ComboBox1->setEnabled(true);
    // The progress dialog had the focus; it goes back to the list, as after a read.
    activateWindow();
    ComboBox1->setFocus();
    updateSaveAll();
    m_messages.message(result.summary());
}

}
