#include "windows/archivewindow.h"

#include "chart/xyplot.h"
#include "files/reference.h"
#include "protocol/directory.h"
#include "protocol/readingtext.h"
#include "render/archivereport.h"
#include "render/charts.h"
#include "windows/filedialogs.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/outersize.h"
#include "windows/overlaywindow.h"
#include "windows/progressbox.h"
#include "windows/reportdetails.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace windows {

namespace {

// The list is a window's: its texts are the chart windows' own.
constexpr protocol::TextStyle Window = protocol::TextStyle::Window;

// The width of a picture on the contact sheet.
constexpr int PictureWidth = 200;

// The most problems a box lists; where there are more, it lists one fewer and
// says how many more there are, and its details list them all.
constexpr qsizetype ShownProblems = 6;

QString more(qsizetype count)
{
    return QStringLiteral("and %1 more").arg(count);
}

// The archive's refusal, if any, and then its problems, in one box that fits
// on the screen.
void showProblems(base::MessageSink &messages, const files::OpenedArchive &archive)
{
    QStringList lines;
    if (!archive.refusal.isEmpty())
        lines << archive.refusal;
    const qsizetype count = archive.problems.size() + archive.unlistedProblems;
    const QString lineEnd = QStringLiteral("\r\n");
    if (count <= ShownProblems) {
        lines << archive.problems;
        if (!lines.isEmpty())
            messages.message(lines.join(lineEnd));
        return;
    }
    lines << archive.problems.first(ShownProblems - 1) << more(count - (ShownProblems - 1));
    QStringList all = archive.problems;
    if (archive.unlistedProblems > 0)
        all << more(archive.unlistedProblems);
    messages.detailedMessage(lines.join(lineEnd), all.join(lineEnd));
}

// "/data/a1" gives "/data".
QString parentFolder(const QString &folder)
{
    return QFileInfo(folder).absolutePath();
}

}

// Gives null both when the user cancels the choice and when the archive is refused.
ArchiveWindow *ArchiveWindow::openChosen(QWidget *parent, const Parts &parts)
{
    const QString folder = parts.dialogs.existingFolder(parent, QStringLiteral("Open Archive"),
                                                        parts.dialogs.startFolder(QDir::homePath()));
    if (folder.isEmpty())
        return nullptr;
    // Archives are made side by side in one folder; the next is likely beside this one.
    parts.dialogs.setLastFolder(parentFolder(folder));
    return open(folder, parent, parts);
}

// Problems are shown even if the archive can be opened; just a refusal stops it. The window
// deletes itself when closed, so the caller must not delete it or use the pointer after that.
ArchiveWindow *ArchiveWindow::open(const QString &folder, QWidget *parent, const Parts &parts)
{
    files::OpenedArchive archive = files::readArchive(folder);
    showProblems(parts.messages, archive);
    if (!archive.refusal.isEmpty())
        return nullptr;
    auto *window = new ArchiveWindow(std::move(archive), parent, parts);
    window->show();
    return window;
}

ArchiveWindow::ArchiveWindow(files::OpenedArchive archive, QWidget *parent, const Parts &parts)
    : QWidget(parent, Qt::Window)
    , m_archive(std::move(archive))
    , m_dialogs(parts.dialogs)
    , m_messages(parts.messages)
    , m_form2(&parts.form2)
    , m_form4(&parts.form4)
    , m_list(new QTreeWidget)
    , m_sheet(new QListWidget)
    , m_summary(new QLabel)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program, whatever else is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("Archive"));
    setWindowTitle(QStringLiteral("Archive - %1 - %2")
                       .arg(protocol::modeWord(m_archive.mode), QDir::toNativeSeparators(m_archive.folder)));

    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_sheet->setViewMode(QListView::IconMode);
    m_sheet->setMovement(QListView::Static);
    m_sheet->setResizeMode(QListView::Adjust);
    m_sheet->setUniformItemSizes(true);
    m_sheet->setWordWrap(true);

    m_splitter = new QSplitter;
    m_splitter->addWidget(m_list);
    m_splitter->addWidget(m_sheet);
    m_splitter->setStretchFactor(1, 1);
    // A summary of limits and a compared folder is longer than a small screen is wide;
    // on one line it would widen the window past the screen.
    m_summary->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_summary);

    m_compare = new QAction(QStringLiteral("Compare With Archive..."), this);
    m_compare->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_report = new QAction(QStringLiteral("Save Report As PDF..."), this);
    m_report->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_overlay = new QAction(QStringLiteral("Overlay Selected Positions"), this);
    m_overlay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_overlay->setEnabled(false);
    const QList<QAction *> commands{m_compare, m_report, m_overlay};
    for (QAction *action : commands) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // One menu for the window's life, as the main window's: the menu that Qt
    // makes anew for each opening leaves a screen reader's entries pointing at
    // the one deleted.
    auto *menu = new QMenu(this);
    menu->addActions(commands);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_list), static_cast<QAbstractItemView *>(m_sheet)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, menu,
                [menu, view](const QPoint &at) { menu->exec(view->viewport()->mapToGlobal(at)); });
    }
    connect(m_compare, &QAction::triggered, this, &ArchiveWindow::compareWithArchive);
    connect(m_report, &QAction::triggered, this, &ArchiveWindow::saveReport);
    connect(m_overlay, &QAction::triggered, this, &ArchiveWindow::overlaySelected);

    // The list selects several positions to overlay, with Ctrl and Shift.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A position is shown when it becomes the one selected, by a click or the arrow keys;
    // the one that is only current when the window opens is not, nor one that Ctrl took out.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_overlay->setEnabled(!m_list->selectedItems().isEmpty());
        if (QTreeWidgetItem *current = m_list->currentItem(); current && current->isSelected())
            setCurrentRow(m_list->indexOfTopLevelItem(current));
    });
    connect(m_sheet, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_sheet->selectedItems();
        if (!selected.isEmpty())
            setCurrentRow(m_sheet->row(selected.first()));
    });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        showPosition(m_list->indexOfTopLevelItem(item), RecordFocus::ChartWindow);
    });
    connect(m_sheet, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { showPosition(m_sheet->row(item), RecordFocus::ChartWindow); });

    // New limits judge the list and draw the pictures anew.
    const auto rejudge = [this] {
        restartPictures();
        fillList();
        updateSummary();
    };
    connect(&parts.form2, &TForm2::limitsChanged, this, rejudge);
    connect(&parts.form4, &TForm4::limitsChanged, this, rejudge);

    setOuterSize(*this, QSize(1000, 600));
    restartPictures();
    fillList();
    updateSummary();
    m_list->setFocus();
}

ArchiveWindow::~ArchiveWindow() = default;

void ArchiveWindow::fillList()
{
    const bool sat = m_archive.mode == protocol::Mode::Sat;
    QStringList header
        = QStringList{QStringLiteral("Position"), sat ? QStringLiteral("Name") : QStringLiteral("Caption"),
                      QStringLiteral("Downloaded")}
        + render::readingColumns(m_archive.mode);
    if (m_comparison)
        header << QStringLiteral("\u0394 at ") + render::readingPointWord(m_archive.mode).toLower();
    // As the report's table has it: the verdict last.
    const QList<std::optional<QString>> verdicts = render::verdictsOf(m_archive, limits());
    if (!verdicts.isEmpty())
        header << QStringLiteral("Verdict");
    m_list->setHeaderLabels(header);
    m_list->headerItem()->setToolTip(3, render::readingRules(m_archive.mode).join(u'\n'));
    const QSignalBlocker blockList(m_list);
    const QSignalBlocker blockSheet(m_sheet);
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    const int current = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
    m_list->clear();
    m_sheet->clear();
    // A white picture holds each place on the sheet until its own is drawn.
    QPixmap blank(m_sheet->iconSize());
    blank.fill(Qt::white);
    for (qsizetype i = 0; i < m_archive.positions.size(); ++i) {
        const files::ArchivedPosition &p = m_archive.positions[i];
        const QString number = protocol::directoryEntryText(p.position());
        QStringList cells = QStringList{number, p.name().trimmed(), protocol::timeText(p.downloaded(), Window)}
            + render::readingCells(p, Window);
        if (m_comparison)
            cells << render::deltaText(p, m_comparison->references.value(i), Window);
        if (!verdicts.isEmpty())
            cells << verdicts[i].value_or(QString());
        m_list->addTopLevelItem(new QTreeWidgetItem(cells));
        m_sheet->addItem(new QListWidgetItem(
            QIcon(blank), sat && !p.name().trimmed().isEmpty() ? number + u' ' + p.name().trimmed() : number));
    }
    for (int c = 0; c < header.size(); ++c)
        m_list->resizeColumnToContents(c);
    // The list as wide as its columns, the sheet the rest.
    const int listWidth
        = m_list->header()->length() + 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    m_splitter->setSizes({listWidth, std::max(width() - listWidth, PictureWidth)});
    if (current >= 0) {
        m_list->setCurrentItem(m_list->topLevelItem(current));
        m_sheet->setCurrentRow(current);
    } else if (!m_archive.positions.isEmpty()) {
        m_list->selectionModel()->setCurrentIndex(m_list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        m_sheet->selectionModel()->setCurrentIndex(m_sheet->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    }
}

void ArchiveWindow::updateSummary()
{
    const auto [first, last] = m_archive.downloadSpan();
    QString text = QStringLiteral("%1 %2 positions, downloaded %3")
                       .arg(m_archive.positions.size())
                       .arg(protocol::modeWord(m_archive.mode), protocol::downloadSpanText(first, last, Window));
    if (m_comparison) {
        const auto present = std::count_if(m_comparison->references.begin(), m_comparison->references.end(),
                                           [](const auto &r) { return r.has_value(); });
        text += QStringLiteral("; compared with %1, which has %2 of them")
                    .arg(QDir::toNativeSeparators(m_comparison->folder))
                    .arg(present);
    }
    if (const std::optional<protocol::Limits> judged = limits())
        text += QStringLiteral("; judged against ") + protocol::limitsText(*judged);
    m_summary->setText(text);
}

void ArchiveWindow::setCurrentRow(int row)
{
    if (m_syncing || row < 0)
        return;
    {
        const QScopedValueRollback syncing(m_syncing, true);
        // The list's own current row keeps the selection it is part of.
        if (QTreeWidgetItem *item = m_list->topLevelItem(row); item != m_list->currentItem())
            m_list->setCurrentItem(item);
        m_sheet->setCurrentRow(row);
    }
    showPosition(row, RecordFocus::Kept);
}

std::optional<protocol::Limits> ArchiveWindow::limits() const
{
    if (!m_form2 || !m_form4)
        return std::nullopt;
    return m_archive.mode == protocol::Mode::Sat ? m_form2->limits() : m_form4->limits();
}

// Null stands for no comparison, a row out of range, or a position the other archive lacks. The
// pointer leads into m_comparison and is good until that is replaced.
const protocol::ReferenceTrace *ArchiveWindow::referenceOf(int row) const
{
    if (!m_comparison || row < 0 || row >= m_comparison->references.size())
        return nullptr;
    const std::optional<protocol::ReferenceTrace> &reference = m_comparison->references[row];
    return reference ? &*reference : nullptr;
}

void ArchiveWindow::showPosition(int row, RecordFocus focus)
{
    // The chart windows are tested because this window does not own them.
    if (row < 0 || row >= m_archive.positions.size() || !m_form2 || !m_form4)
        return;
    const files::ArchivedPosition &p = m_archive.positions[row];
    // If the record cannot be shown, the reference is left alone as well.
    if (!showRecordFile(*m_form2, *m_form4, m_messages, p.recordPath, focus))
        return;
    // A compared position takes its counterpart as the reference, as one set by hand.
    if (m_comparison) {
        // The chart window gets a copy of its own. Without a counterpart it gets an empty
        // optional, so that the reference of the position shown before does not stay. With no
        // comparison open, the reference is not touched.
        const protocol::ReferenceTrace *reference = referenceOf(row);
        std::optional<protocol::ReferenceTrace> copy = reference ? std::optional(*reference) : std::nullopt;
        if (p.mode() == protocol::Mode::Sat)
            m_form2->setReference(std::move(copy));
        else
            m_form4->setReference(std::move(copy));
    }
    // Showing a window that was hidden may have taken the keyboard from the list.
    if (focus == RecordFocus::Kept && !isActiveWindow())
        activateWindow();
}

void ArchiveWindow::restartPictures()
{
    if (!m_form2 || !m_form4)
        return;
    // As the chart windows draw now, each picture after the one before, as the windows would show them in turn.
    const QSize satSize = m_form2->chartSize();
    const QSize tvSize = m_form4->chartSize();
    m_pictures = std::make_unique<render::ChartPictures>(m_form2->viewSettings(), satSize, tvSize);
    m_pictures->setLimits(m_archive.mode, limits());
    const QSize chartSize = m_archive.mode == protocol::Mode::Sat ? satSize : tvSize;
    if (!chartSize.isEmpty())
        m_sheet->setIconSize(QSize(PictureWidth, PictureWidth * chartSize.height() / chartSize.width()));
    // One picture per pass of the event loop.
    m_pictureSteps.clearSteps();
    for (qsizetype row = 0; row < m_archive.positions.size(); ++row)
        m_pictureSteps.addStep([this, row] { drawPicture(row); });
    m_pictureSteps.start();
}

void ArchiveWindow::drawPicture(qsizetype row)
{
    const files::ArchivedPosition &p = m_archive.positions[row];
    m_pictures->setReference(p.mode(), referenceOf(int(row)));
    // A thumbnail is the chart alone: the strip's text would be too small to read at this scale.
    const render::RecordPicture shown{m_pictures->show(p).chart, {}};
    const QSize size = shown.chart->size();
    if (!size.isEmpty()) {
        const QSize picture(PictureWidth, PictureWidth * size.height() / size.width());
        const qreal ratio = devicePixelRatioF();
        QImage image(picture * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            // Without antialiasing the trace and the marker stay a whole pixel wide at this scale.
            QPainter painter(&image);
            render::paintPicture(painter, shown, QRectF(QPointF(), QSizeF(picture)));
        }
        if (QListWidgetItem *item = m_sheet->item(int(row)))
            item->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

void ArchiveWindow::compareWithArchive()
{
    const QString folder = m_dialogs.existingFolder(this, QStringLiteral("Compare With Archive"),
                                                    m_dialogs.startFolder(parentFolder(m_archive.folder)));
    if (folder.isEmpty())
        return;
    m_dialogs.setLastFolder(parentFolder(folder));
    files::OpenedArchive earlier = files::readArchive(folder);
    if (earlier.refusal.isEmpty() && earlier.mode != m_archive.mode) {
        earlier.problems.clear();
        earlier.unlistedProblems = 0;
        earlier.refusal = QStringLiteral("Cannot open archive %1: a %2 archive, not a %3 archive")
                              .arg(QDir::toNativeSeparators(earlier.folder), protocol::modeWord(earlier.mode),
                                   protocol::modeWord(m_archive.mode));
    }
    showProblems(m_messages, earlier);
    if (!earlier.refusal.isEmpty())
        return;
    m_comparison = files::compareArchives(m_archive, earlier);
    restartPictures();
    fillList();
    updateSummary();
    // The position shown takes its reference at once.
    if (const QList<QTreeWidgetItem *> selected = m_list->selectedItems(); !selected.isEmpty())
        showPosition(m_list->indexOfTopLevelItem(selected.first()), RecordFocus::Kept);
}

void ArchiveWindow::saveReport()
{
    if (!m_form2 || !m_form4)
        return;
    std::optional<render::ReportDetails> details = ReportDetailsDialog::ask(this);
    if (!details)
        return;
    const QString name = QFileInfo(m_archive.folder).fileName() + QStringLiteral(".pdf");
    const QString folder = m_dialogs.startFolder(parentFolder(m_archive.folder));
    const QString path = m_dialogs.saveFileName(this, QStringLiteral("Save Report As PDF"), QDir(folder).filePath(name),
                                                QStringLiteral("PDF document (*.pdf)"));
    if (path.isEmpty())
        return;
    m_dialogs.setLastFolder(QFileInfo(path).absolutePath());

    render::ChartPictures pictures(m_form2->viewSettings(), m_form2->chartSize(), m_form4->chartSize());
    render::ReportJob job({m_archive, m_comparison ? &*m_comparison : nullptr, std::move(*details),
                           render::verdictsOf(m_archive, limits()), limits()},
                          pictures, render::reportPageSize(), path);
    const render::ReportResult result = runWithProgressBox(job, QStringLiteral("Save Report As PDF"));
    // A cancel leaves nothing behind, and a file that was there as it was.
    if (result.cancelled)
        return;
    if (result.writeError)
        m_messages.message(
            QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), *result.writeError));
    else
        m_messages.message(QStringLiteral("Report saved as %1").arg(QDir::toNativeSeparators(path)));
}

void ArchiveWindow::overlaySelected()
{
    if (!m_form2 || !m_form4)
        return;
    QList<int> rows;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        rows << m_list->indexOfTopLevelItem(item);
    std::sort(rows.begin(), rows.end());
    QList<protocol::ReferenceTrace> traces;
    for (const int row : std::as_const(rows))
        traces << std::visit([](const auto &view) { return files::referenceOf(view); }, m_archive.positions[row].view);
    (m_archive.mode == protocol::Mode::Sat ? m_form2->overlay() : m_form4->overlay()).showTraces(std::move(traces));
}

}
