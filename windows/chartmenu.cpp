/*
 * Builds a chart's context menu and carries out its commands: saving the picture, exporting the
 * record's data, and choosing the reference trace drawn with the chart's own. The three save
 * commands ask for a file through askPath(), which also remembers its folder, and a failure ends
 * as a message from cannotSave(). Setting, loading and clearing a reference meet in
 * showReference(), which stores it, redraws the line and the legend and then tells the window.
 * enableReference() has to run before any reference is shown, because showReference() uses the
 * "Clear Reference" action without a check.
 */
#include "windows/chartmenu.h"

#include "chart/xyplot.h"
#include "files/csv.h"
#include "files/names.h"
#include "files/recordfile.h"
#include "files/safewrite.h"
#include "files/workbook.h"
#include "session/instrumentsession.h"
#include "windows/charts.h"
#include "windows/filedialogs.h"
#include "windows/menutip.h"
#include "windows/pictures.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace windows {

namespace {
void cannotSave(serial::MessageSink &messages, const QString &path, const QString &reason)
{
    // Both values go in through one arg() call, which replaces %1 and %2 in a single pass. With
    // chained calls a path such as "scan%2.csv" would have its own "%2" replaced by the reason.
    messages.message(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason));
}
}

// The window is the QObject parent of this object and of the menu, so both are deleted with it.
// The message sink is kept as a reference and has to outlive this object.
ChartMenu::ChartMenu(QWidget *window, chart::Tsp_XYPlot *chart, serial::MessageSink &messages, const QString &baseName)
    : QObject(window)
    , m_window(window)
    , m_chart(chart)
    , m_messages(messages)
    , m_dialogs(&QtFileDialogs::instance())
    , m_baseName(baseName)
    , m_menu(new QMenu(window))
{
    QAction *copy = m_menu->addAction(QStringLiteral("Copy"));
    QAction *savePicture = m_menu->addAction(QStringLiteral("Save Picture As..."));
    savePicture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_exportCsv = m_menu->addAction(QStringLiteral("Export Data As CSV..."));
    m_exportCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Both exports stay disabled until setData() supplies a source.
    m_exportCsv->setEnabled(false);
    m_exportSpreadsheet = m_menu->addAction(QStringLiteral("Export Data As Spreadsheet..."));
    m_exportSpreadsheet->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_exportSpreadsheet->setEnabled(false);
    // Actions of the window too, so that their shortcuts work wherever its focus is.
    window->addAction(savePicture);
    window->addAction(m_exportCsv);
    window->addAction(m_exportSpreadsheet);

    connect(copy, &QAction::triggered, this, &ChartMenu::copyRequested);
    connect(savePicture, &QAction::triggered, this, &ChartMenu::savePicture);
    connect(m_exportCsv, &QAction::triggered, this, &ChartMenu::exportCsv);
    connect(m_exportSpreadsheet, &QAction::triggered, this, &ChartMenu::exportSpreadsheet);
    // popup() takes a global screen position and returns at once. With m_menu as the context
    // object, Qt drops the connection when the menu is destroyed.
    connect(chart, &chart::Tsp_XYPlot::contextMenuRequested, m_menu, [this](const QPoint &at) { m_menu->popup(at); });
    showMenuInToolTip(chart, m_menu);
}

// Keeps the function, not its result: each export calls it anew with the reference shown at that
// time.
void ChartMenu::setData(std::function<files::RecordData(const protocol::ReferenceTrace *)> data)
{
    m_data = std::move(data);
    m_exportCsv->setEnabled(bool(m_data));
    m_exportSpreadsheet->setEnabled(bool(m_data));
}

void ChartMenu::savePicture()
{
    const QString path
        = askPath(QStringLiteral("Save Picture As"), QStringLiteral("svg"),
                  QStringLiteral("SVG picture (*.svg);;PNG image (*.png);;PDF document (*.pdf);;EMF picture (*.emf)"));
    if (path.isEmpty())
        return;
    const ReadoutStrip strip = m_readouts ? m_readouts(reference()) : ReadoutStrip();
    // The format follows from the path alone, since saveFileName() does not return the filter the
    // user picked.
    const QByteArray picture = chartPicture(*m_chart, files::formatOf(path), m_chart->devicePixelRatioF(), strip);
    // A window too narrow for the chart leaves it no area.
    if (picture.isEmpty())
        cannotSave(m_messages, path, QStringLiteral("The chart has no area to draw."));
    else
        write(path, picture);
}

void ChartMenu::exportCsv()
{
    // The action is disabled without data, but calling an empty std::function would throw, so the
    // slot checks for itself.
    if (!m_data)
        return;
    const QString path
        = askPath(QStringLiteral("Export Data As CSV"), QStringLiteral("csv"), QStringLiteral("CSV file (*.csv)"));
    // The data is fetched after the dialog closes, so a cancelled export never asks for it.
    if (!path.isEmpty())
        write(path, files::csv(m_data(reference())));
}

void ChartMenu::exportSpreadsheet()
{
    if (!m_data)
        return;
    const QString path = askPath(QStringLiteral("Export Data As Spreadsheet"), QStringLiteral("xlsx"),
                                 QStringLiteral("Spreadsheet workbook (*.xlsx)"));
    // writeWorkbook() writes the file itself, so its result goes straight to report() instead of
    // through write().
    if (!path.isEmpty())
        report(path, files::writeWorkbook(path, m_data(reference())));
}

// Meant to be called once per menu: each call adds another separator and three more actions.
void ChartMenu::enableReference(protocol::Mode mode, chart::Tsp_XYLine *trace, chart::Tsp_XYLine *referenceLine)
{
    m_mode = mode;
    m_trace = trace;
    m_referenceLine = referenceLine;
    m_menu->addSeparator();
    m_setReference = m_menu->addAction(QStringLiteral("Set As Reference"));
    QAction *load = m_menu->addAction(QStringLiteral("Load Reference..."));
    m_clearReference = m_menu->addAction(QStringLiteral("Clear Reference"));
    // setShownTrace() enables the first of these once there is a trace, showReference() the second
    // once there is a reference.
    m_setReference->setEnabled(false);
    m_clearReference->setEnabled(false);
    connect(m_setReference, &QAction::triggered, this, &ChartMenu::setAsReference);
    connect(load, &QAction::triggered, this, &ChartMenu::loadReference);
    connect(m_clearReference, &QAction::triggered, this, &ChartMenu::clearReference);
}

void ChartMenu::setShownTrace(std::optional<protocol::ReferenceTrace> shown)
{
    m_shown = std::move(shown);
    // The action is null in a window that never called enableReference(); such a window can still
    // report its trace.
    if (m_setReference)
        m_setReference->setEnabled(m_shown.has_value());
    // The legend names the new trace.
    if (m_referenceLine && m_reference)
        windows::showReference(m_trace, m_referenceLine, reference(), m_shown ? m_shown->name : QString());
}

QAction *ChartMenu::addCommand(const QString &text, const QKeySequence &shortcut)
{
    // The separator is created with the first command, so a menu without commands does not end in
    // one. Later commands follow below it.
    if (!m_commandsSeparator)
        m_commandsSeparator = m_menu->addSeparator();
    QAction *action = m_menu->addAction(text);
    action->setShortcut(shortcut);
    // As a window action the shortcut works without the menu being open. The caller connects the
    // returned action.
    m_window->addAction(action);
    return action;
}

void ChartMenu::setAsReference()
{
    if (m_shown)
        showReference(m_shown);
}

void ChartMenu::loadReference()
{
    const QString path = m_dialogs->openFileName(m_window, QStringLiteral("Load Reference"), m_dialogs->lastFolder(),
                                                 QStringLiteral("Saved records (*.qcrec);;All files (*)"));
    if (path.isEmpty())
        return;
    // The folder is remembered even if the file then turns out to be unreadable or of the other
    // mode.
    m_dialogs->setLastFolder(QFileInfo(path).absolutePath());
    const files::RecordFileResult result = files::readRecordFile(path);
    // The result holds either the reason for a failure as a QString or the record, so std::get
    // below cannot throw once this branch has returned.
    if (const QString *reason = std::get_if<QString>(&result)) {
        m_messages.message(files::cannotOpenText(path, *reason));
        return;
    }
    const files::SavedRecord &saved = std::get<files::SavedRecord>(result);
    // SAT charts have frequency on the left axis and TV charts along the bottom, so a record of
    // the other mode cannot lie under this trace.
    if (saved.mode != m_mode) {
        m_messages.message(files::cannotOpenText(path, files::otherModeReason(saved.mode, m_mode)));
        return;
    }
    // The generic lambda lets the view's type, SAT or TV, pick the matching referenceOf(). Without
    // a view the present reference stays.
    if (const std::optional<protocol::RecordView> view = files::recordView(saved))
        showReference(std::visit([](const auto &v) { return files::referenceOf(v); }, *view));
}

void ChartMenu::clearReference()
{
    showReference(std::nullopt);
}

void ChartMenu::showReference(std::optional<protocol::ReferenceTrace> reference)
{
    m_reference = std::move(reference);
    m_clearReference->setEnabled(m_reference.has_value());
    // The member function hides the free function of the same name, hence "windows::"; the
    // parameter, already moved from, hides reference(), hence "this->". The signal follows last,
    // so that a slot calling reference() gets the new trace.
    windows::showReference(m_trace, m_referenceLine, this->reference(), m_shown ? m_shown->name : QString());
    emit referenceChanged();
}

QString ChartMenu::askPath(const QString &caption, const QString &extension, const QString &filters)
{
    // With the base name "TV-03" and the extension "csv" the dialog is offered "TV-03.csv", placed
    // in the last folder if there is one.
    const QString name = m_baseName + u'.' + extension;
    const QString folder = m_dialogs->lastFolder();
    QString path
        = m_dialogs->saveFileName(m_window, caption, folder.isEmpty() ? name : QDir(folder).filePath(name), filters);
    // Cancelling leaves the remembered folder as it was.
    if (!path.isEmpty())
        m_dialogs->setLastFolder(QFileInfo(path).absolutePath());
    return path;
}

void ChartMenu::write(const QString &path, const QByteArray &bytes)
{
    report(path, files::writeWhole(path, bytes));
}

void ChartMenu::report(const QString &path, const std::optional<QString> &failure)
{
    // An empty optional means the file was written; success shows no message.
    if (failure)
        cannotSave(m_messages, path, *failure);
}

}
