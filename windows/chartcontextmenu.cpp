/*
 * Puts the saving, exporting and reference commands of a chart on its context menu and carries
 * them out. The window hands in a data source and the identity of the answer behind the shown
 * record; the export commands call that source when they run. Saving and exporting first pass the
 * doubt check, then ask for a path, build the content and report a failure in a message. The doubt
 * flag links these steps: a range of suspect answers raises it, and the next record's answer
 * lowers it. Reference and overlay commands are added on request and follow the signals of a
 * ChartReference.
 */
#include "windows/chartcontextmenu.h"

#include "chart/xyplot.h"
#include "files/csv.h"
#include "files/names.h"
#include "files/recordfile.h"
#include "files/reference.h"
#include "files/safewrite.h"
#include "files/workbook.h"
#include "protocol/directory.h"
#include "render/pictures.h"
#include "session/instrumentsession.h"
#include "windows/chartreference.h"
#include "windows/filedialogs.h"
#include "windows/menutip.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace windows {

namespace {
void cannotSave(base::MessageSink &messages, const QString &path, const QString &reason)
{
    messages.message(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason));
}
}

// Both this object and the menu are children of the window, so Qt deletes them with it.
ChartContextMenu::ChartContextMenu(QWidget *window, chart::Tsp_XYPlot *chart, base::MessageSink &messages,
                                   FileDialogs &dialogs, const QString &baseName)
    : QObject(window)
    , m_window(window)
    , m_chart(chart)
    , m_messages(messages)
    , m_dialogs(dialogs)
    , m_baseName(baseName)
    , m_menu(new QMenu(window))
{
    QAction *copy = m_menu->addAction(QStringLiteral("Copy"));
    QAction *savePicture = m_menu->addAction(QStringLiteral("Save Picture As..."));
    savePicture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_exportCsv = m_menu->addAction(QStringLiteral("Export Data As CSV..."));
    m_exportCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The exports stay disabled until setData() supplies a source.
    m_exportCsv->setEnabled(false);
    m_exportSpreadsheet = m_menu->addAction(QStringLiteral("Export Data As Spreadsheet..."));
    m_exportSpreadsheet->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_exportSpreadsheet->setEnabled(false);
    // Actions of the window too, so that their shortcuts work wherever its focus is.
    window->addAction(savePicture);
    window->addAction(m_exportCsv);
    window->addAction(m_exportSpreadsheet);

    connect(copy, &QAction::triggered, this, &ChartContextMenu::copyRequested);
    connect(savePicture, &QAction::triggered, this, &ChartContextMenu::savePicture);
    connect(m_exportCsv, &QAction::triggered, this, &ChartContextMenu::exportCsv);
    connect(m_exportSpreadsheet, &QAction::triggered, this, &ChartContextMenu::exportSpreadsheet);
    // popup() returns at once and takes a global position; the signal's point is passed on
    // unmapped, so it has to be global already.
    connect(chart, &chart::Tsp_XYPlot::contextMenuRequested, m_menu, [this](const QPoint &at) { m_menu->popup(at); });
    showMenuInToolTip(chart, m_menu);
}

// Keeps the function, not its result, so an export gets what the function returns at that moment.
// An empty function disables both exports again.
void ChartContextMenu::setData(std::function<files::RecordData()> data)
{
    m_data = std::move(data);
    m_exportCsv->setEnabled(bool(m_data));
    m_exportSpreadsheet->setEnabled(bool(m_data));
}

// Each call starts a record with a clean slate, so it belongs with every change of the shown
// record. Without an answer number, answersInDoubt() can never match it.
void ChartContextMenu::setAnswer(std::optional<quint64> answer, int position)
{
    m_answer = answer;
    m_position = position;
    m_inDoubt = false;
}

// Both ends of the range count: with answer 7 shown, the range 5 to 7 casts doubt on it, while 8
// to 9 does not. A record already in doubt returns early, so overlapping ranges do not repeat the
// message.
void ChartContextMenu::answersInDoubt(quint64 first, quint64 last)
{
    if (m_inDoubt || !m_answer || *m_answer < first || *m_answer > last)
        return;
    // The flag has to be set first, because refusedInDoubt() shows its message only when it is
    // set.
    m_inDoubt = true;
    refusedInDoubt();
}

// Tests and tells in one call: true means that the user has been told and the caller must stop.
// The flag stays set, so each further attempt is refused with the message again.
bool ChartContextMenu::refusedInDoubt()
{
    if (m_inDoubt) {
        const QString memory = protocol::directoryEntryText(m_position);
        m_messages.message(QStringLiteral("The record shown as memory %1 may be another position's: the meter sent "
                                          "an answer that was not asked for. Read memory %1 again before saving it.")
                               .arg(memory));
    }
    return m_inDoubt;
}

void ChartContextMenu::savePicture()
{
    if (refusedInDoubt())
        return;
    const QString path
        = askPath(QStringLiteral("Save Picture As"), QStringLiteral("svg"),
                  QStringLiteral("SVG picture (*.svg);;PNG image (*.png);;PDF document (*.pdf);;EMF picture (*.emf)"));
    if (path.isEmpty())
        return;
    // Without a readout source the picture gets an empty strip.
    const render::ReadoutStrip strip = m_readouts ? m_readouts() : render::ReadoutStrip();
    // The format follows the path that came back from the dialog, which need not end in the
    // suggested svg.
    const QByteArray picture
        = render::chartPicture(*m_chart, files::formatOf(path), m_chart->devicePixelRatioF(), strip);
    // A window too narrow for the chart leaves it no area.
    if (picture.isEmpty())
        cannotSave(m_messages, path, QStringLiteral("The chart has no area to draw."));
    else
        write(path, picture);
}

void ChartContextMenu::exportCsv()
{
    // Calling an empty std::function throws, hence the test for a source; it comes first so that
    // no doubt message appears when there is nothing to export.
    if (!m_data || refusedInDoubt())
        return;
    const QString path
        = askPath(QStringLiteral("Export Data As CSV"), QStringLiteral("csv"), QStringLiteral("CSV file (*.csv)"));
    if (!path.isEmpty())
        write(path, files::csv(m_data()));
}

void ChartContextMenu::exportSpreadsheet()
{
    if (!m_data || refusedInDoubt())
        return;
    const QString path = askPath(QStringLiteral("Export Data As Spreadsheet"), QStringLiteral("xlsx"),
                                 QStringLiteral("Spreadsheet workbook (*.xlsx)"));
    // The workbook writer takes the path and writes the file itself, so its outcome goes straight
    // to report() instead of through write().
    if (!path.isEmpty())
        report(path, files::writeWorkbook(path, m_data()));
}

void ChartContextMenu::addReferenceCommands(ChartReference &reference)
{
    // loadReference() dereferences this pointer, so it is set before the command that leads there
    // exists.
    m_reference = &reference;
    m_menu->addSeparator();
    QAction *set = m_menu->addAction(QStringLiteral("Set As Reference"));
    QAction *load = m_menu->addAction(QStringLiteral("Load Reference..."));
    QAction *clear = m_menu->addAction(QStringLiteral("Clear Reference"));
    // The signals connected below tell only of later changes, so the present state is read once
    // here.
    set->setEnabled(reference.hasShownTrace());
    clear->setEnabled(reference.reference() != nullptr);
    connect(set, &QAction::triggered, &reference, &ChartReference::takeShownTrace);
    connect(load, &QAction::triggered, this, &ChartContextMenu::loadReference);
    connect(clear, &QAction::triggered, &reference, [&reference] { reference.setReference(std::nullopt); });
    connect(&reference, &ChartReference::shownTraceChanged, set,
            [set, &reference] { set->setEnabled(reference.hasShownTrace()); });
    connect(&reference, &ChartReference::referenceChanged, clear,
            [clear, &reference] { clear->setEnabled(reference.reference() != nullptr); });
}

QAction *ChartContextMenu::addCommand(const QString &text, const QKeySequence &shortcut)
{
    // The separator is made with the first command only; later commands share its group as long as
    // nothing else is appended in between.
    if (!m_commandsSeparator)
        m_commandsSeparator = m_menu->addSeparator();
    QAction *action = m_menu->addAction(text);
    action->setShortcut(shortcut);
    m_window->addAction(action);
    return action;
}

void ChartContextMenu::addOverlayCommand(ChartReference &shown,
                                         std::function<void(const protocol::ReferenceTrace &)> add)
{
    QAction *action = addCommand(QStringLiteral("Add To Overlay"), QKeySequence(Qt::CTRL | Qt::Key_L));
    action->setEnabled(shown.hasShownTrace());
    connect(&shown, &ChartReference::shownTraceChanged, action,
            [action, &shown] { action->setEnabled(shown.hasShownTrace()); });
    // The context object is this menu, not `shown`, which the lambda holds by reference: `shown`
    // has to live as long as the command can be triggered.
    connect(action, &QAction::triggered, this, [this, &shown, add = std::move(add)] {
        // A record that may be another position's would go on into the overlay's files.
        if (const protocol::ReferenceTrace *trace = shown.shownTrace(); trace && !refusedInDoubt())
            add(*trace);
    });
}

void ChartContextMenu::loadReference()
{
    const QString path = m_dialogs.openFileName(m_window, QStringLiteral("Load Reference"), m_dialogs.lastFolder(),
                                                QStringLiteral("Saved records (*.qcrec);;All files (*)"));
    if (path.isEmpty())
        return;
    // Remembered before the file is read, so the next dialog starts here even if this file is
    // refused.
    m_dialogs.setLastFolder(QFileInfo(path).absolutePath());
    const files::RecordFileResult result = files::readRecordFile(path);
    if (const QString *reason = std::get_if<QString>(&result)) {
        m_messages.message(files::cannotOpenText(path, *reason));
        return;
    }
    const files::SavedRecord &saved = std::get<files::SavedRecord>(result);
    // A reference has to be of the chart's own mode; a record of the other mode is refused with a
    // reason and the present reference stays.
    if (saved.mode != m_reference->mode()) {
        m_messages.message(files::cannotOpenText(path, files::otherModeReason(saved.mode, m_reference->mode())));
        return;
    }
    if (const std::optional<protocol::RecordView> view = files::recordView(saved))
        m_reference->setReference(std::visit([](const auto &v) { return files::referenceOf(v); }, *view));
}

// Suggests the base name plus extension: base "Chart" and "csv" give "Chart.csv", placed inside
// the last folder when there is one. An empty result means that no file was chosen, and then the
// last folder stays unchanged.
QString ChartContextMenu::askPath(const QString &caption, const QString &extension, const QString &filters)
{
    const QString name = m_baseName + u'.' + extension;
    const QString folder = m_dialogs.lastFolder();
    QString path
        = m_dialogs.saveFileName(m_window, caption, folder.isEmpty() ? name : QDir(folder).filePath(name), filters);
    if (!path.isEmpty())
        m_dialogs.setLastFolder(QFileInfo(path).absolutePath());
    return path;
}

void ChartContextMenu::write(const QString &path, const QByteArray &bytes)
{
    report(path, files::writeWhole(path, bytes));
}

// An empty `failure` means success, which passes without a message.
void ChartContextMenu::report(const QString &path, const std::optional<QString> &failure)
{
    if (failure)
        cannotSave(m_messages, path, *failure);
}

}
