#include "windows/form1.h"

#include "chart/xyplot.h"
#include "files/safewrite.h"
#include "protocol/directory.h"
#include "files/archivefolder.h"
#include "files/recordfile.h"
#include "files/csv.h"
#include "files/names.h"
#include "windows/filedialogs.h"
#include "windows/pictures.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProgressDialog>
#include <QTimer>

#include <memory>
#include <variant>

namespace {

// Draws each record in chart windows of its own, which are never shown, so
// the user's windows keep what they show. The files of a record are written
// while the next one is read: an exchange spends most of its time waiting,
// and the drawing and writing fit into its first wait.
class ArchiveFiles
{
public:
    ArchiveFiles(const QString &folder, files::RecordMode mode, TForm2 &liveSat, TForm4 &liveTv,
                 serial::MessageSink &messages)
        : m_folder(folder)
    {
        if (mode == files::RecordMode::Sat) {
            m_sat = std::make_unique<TForm2>(messages);
            // The View menu's settings change the picture; the archive draws what the window would.
            for (const char *name : {"Grid1", "Thick1", "Cursor1"}) {
                auto *mine = m_sat->findChild<QAction *>(QLatin1String(name));
                const auto *theirs = liveSat.findChild<QAction *>(QLatin1String(name));
                if (mine && theirs && mine->isChecked() != theirs->isChecked())
                    mine->trigger();
            }
            m_chart = layOut(*m_sat, liveSat, "sp_XYPlotSpec");
        } else {
            m_tv = std::make_unique<TForm4>(messages);
            m_chart = layOut(*m_tv, liveTv, "sp_XYPlotSpec1");
        }
        m_soon.setSingleShot(true);
        m_soon.setInterval(0);
        QObject::connect(&m_soon, &QTimer::timeout, [this] { writeHeld(); });
    }

    void hold(const session::SatView &view) { m_held = view; }
    void hold(const session::TvView &view) { m_held = view; }

    // The held record is written as soon as the event loop waits.
    void writeSoon()
    {
        if (!std::holds_alternative<std::monostate>(m_held))
            m_soon.start();
    }

    // Writes the held record now unless that has been done; false once a file
    // could not be written, after which nothing more is written.
    bool writeHeld()
    {
        m_soon.stop();
        if (!m_errors.isEmpty())
            return false;
        const Held held = std::exchange(m_held, std::monostate{});
        if (const auto *view = std::get_if<session::SatView>(&held)) {
            m_sat->showRecord(*view);
            const QString name = QString::fromLatin1(view->record.MemoryName.data()).trimmed();
            return write(files::RecordMode::Sat, *view, name);
        }
        if (const auto *view = std::get_if<session::TvView>(&held)) {
            m_tv->showRecord(*view);
            return write(files::RecordMode::Tv, *view, view->caption);
        }
        return true;
    }

    // Lists what has been saved, after a failure too.
    void writeIndex()
    {
        const QString path = m_folder.filePath(QStringLiteral("index.csv"));
        if (const std::optional<QString> reason = files::writeWhole(path, files::archiveIndex(m_entries)))
            m_errors << cannotWrite(path, *reason);
    }

    qsizetype saved() const { return m_entries.size(); }
    // "Cannot write <file>: <reason>" for the first file that could not be
    // written, and for index.csv when that could not be written either.
    QStringList errors() const { return m_errors; }

private:
    using Held = std::variant<std::monostate, session::SatView, session::TvView>;

    // A window that is never shown gets its layout only when it is rendered.
    template<typename Window>
    static Tsp_XYPlot *layOut(Window &window, const Window &live, const char *chartName)
    {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        window.render(&pixel);
        auto *chart = window.template findChild<Tsp_XYPlot *>(QLatin1String(chartName));
        // On screen the window's frame takes part in its layout; the picture
        // takes the size the user sees.
        const auto *shown = live.template findChild<Tsp_XYPlot *>(QLatin1String(chartName));
        if (live.isVisible() && shown)
            chart->resize(shown->size());
        return chart;
    }

    template<typename View>
    bool write(files::RecordMode mode, const View &view, const QString &name)
    {
        const QString base = files::baseName(view);
        const files::ArchiveEntry entry{view.memoryNumber, name, base + QStringLiteral(".qcrec"),
                                          base + QStringLiteral(".csv"), base + QStringLiteral(".svg")};
        const QString recordPath = m_folder.filePath(entry.recordFile);
        if (const auto reason = files::writeRecordFile(recordPath, mode, view.memoryNumber, view.response, view.downloaded))
            return failed(recordPath, *reason, {});
        const QString csvPath = m_folder.filePath(entry.csvFile);
        if (const auto reason = files::writeWhole(csvPath, files::csv(view)))
            return failed(csvPath, *reason, {recordPath});
        const QString picturePath = m_folder.filePath(entry.pictureFile);
        const QByteArray picture = chartPicture(*m_chart, files::PictureFormat::Svg, 1);
        if (const auto reason = files::writeWhole(picturePath, picture))
            return failed(picturePath, *reason, {recordPath, csvPath});
        m_entries << entry;
        return true;
    }

    // The index lists whole positions only, so the files already written for
    // this one go again.
    bool failed(const QString &path, const QString &reason, const QStringList &written)
    {
        for (const QString &file : written)
            QFile::remove(file);
        m_errors << cannotWrite(path, reason);
        return false;
    }

    static QString cannotWrite(const QString &path, const QString &reason)
    {
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
    }

    QDir m_folder;
    std::unique_ptr<TForm2> m_sat;
    std::unique_ptr<TForm4> m_tv;
    Tsp_XYPlot *m_chart = nullptr;
    Held m_held;
    QTimer m_soon;
    QList<files::ArchiveEntry> m_entries;
    QStringList m_errors;
};

}

void TForm1::saveAllPositions()
{
    // The shortcut reaches here in states the menu never shows the command in.
    updateSaveAll();
    if (!m_saveAll->isEnabled() || !m_form2 || !m_form4)
        return;
    const bool sat = m_session.mode() == session::Mode::Sat;
    const files::RecordMode mode = sat ? files::RecordMode::Sat : files::RecordMode::Tv;
    const QString modeName = sat ? QStringLiteral("SAT") : QStringLiteral("TV");
    QList<int> positions;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (const std::optional<int> number = protocol::memoryNumber(ComboBox1->itemText(i)))
            positions << *number;
    }

    const QString parent = m_dialogs->existingFolder(this, QStringLiteral("Save All Positions"), QDir::homePath());
    if (parent.isEmpty())
        return;
    const files::NewFolder made =
            files::makeNewFolder(parent, files::archiveFolderName(mode, QDateTime::currentDateTime()));
    if (made.path.isEmpty()) {
        m_messages.message(QStringLiteral("Cannot create a folder in %1: %2")
                                   .arg(QDir::toNativeSeparators(parent), made.reason));
        return;
    }
    const QString &folder = made.path;

    setEnabled(false);
    setStatus(sat ? QStringLiteral("Reading instrument...") : QStringLiteral("Retrieving data from instrument"));
    ArchiveFiles files(folder, mode, *m_form2, *m_form4, m_messages);
    QProgressDialog progress(QString(), QStringLiteral("Cancel"), 0, int(positions.size()));
    progress.setWindowTitle(QStringLiteral("Save All Positions"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    // A read that is failing would otherwise hold Cancel up for all its attempts.
    connect(&progress, &QProgressDialog::canceled, this, [this] { m_session.cancelRead(); });
    progress.show();

    QString ending;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int position = positions[i];
        progress.setLabelText(QString::asprintf("Reading memory %02d (%d of %d)...", position, int(i + 1),
                                                int(positions.size())));
        // A modal progress dialog runs the event loop here, so Cancel may have been pressed just now.
        progress.setValue(int(i));
        if (progress.wasCanceled()) {
            ending = QString::asprintf("Cancelled before memory %02d.", position);
            break;
        }
        files.writeSoon();
        bool read = false;
        if (sat) {
            if (const std::optional<session::SatView> view = m_session.readSatRecord(position)) {
                files.hold(*view);
                read = true;
            }
        } else if (const std::optional<session::TvView> view = m_session.readTvRecord(position)) {
            files.hold(*view);
            read = true;
        }
        // The record before this one is complete on disk or has failed by now.
        if (!files.writeHeld())
            break;
        if (!read) {
            ending = QString::asprintf(m_session.readCancelled() ? "Cancelled before memory %02d."
                                                                 : "Reading memory %02d failed.",
                                       position);
            break;
        }
    }
    files.writeHeld();
    files.writeIndex();
    progress.hide();

    setStatus(QString());
    setEnabled(true);
    ComboBox1->setEnabled(true);
    // The progress dialog had the focus; it goes back to the list, as after a read.
    activateWindow();
    ComboBox1->setFocus();
    updateSaveAll();
    QString summary = QStringLiteral("Saved %1 of %2 %3 positions to %4")
                              .arg(files.saved())
                              .arg(positions.size())
                              .arg(modeName, QDir::toNativeSeparators(folder));
    for (const QString &line : QStringList{ending} + files.errors()) {
        if (!line.isEmpty())
            summary += QStringLiteral("\r\n") + line;
    }
    m_messages.message(summary);
}
