/*
 * Shows one TV record at a time as a chart in a scroll area, with a verdict label in the status
 * bar and a context menu for the chart. showRecord passes a record to the menu, the chart, the
 * reference and the limits, and keeps it in m_view. The menu gets callbacks that look up the
 * reference and the judgement when they run, so changes made after the record was shown are
 * included. The verdict comes from m_view and the current limits together, and is worked out again
 * when either changes.
 */
#include "windows/form4.h"

#include "chart/xyplot.h"
#include "files/names.h"
#include "files/recorddata.h"
#include "files/reference.h"
#include "protocol/record.h"
#include "render/charts.h"
#include "render/fonts.h"
#include "render/pictures.h"
#include "session/instrumentsession.h"
#include "windows/chartcontextmenu.h"
#include "windows/chartlimits.h"
#include "windows/chartreference.h"
#include "windows/copychart.h"
#include "windows/named.h"
#include "windows/outersize.h"
#include "windows/overlaywindow.h"

#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>

namespace windows {

TForm4::TForm4(base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_messages(messages)
    , m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("TV"));
    const QFont windowFont = render::pixelFont(11);

    MainMenu1 = named(menuBar(), "MainMenu1");
    Copy1 = named(MainMenu1->addAction(QStringLiteral("&Copy")), "Copy1");
    Window1 = named(MainMenu1->addMenu(QStringLiteral("&Windows")), "Window1");
    Main1 = named(Window1->addAction(QStringLiteral("&Main")), "Main1");

    auto *client = new QWidget;
    client->setFont(windowFont);
    const render::TvChart chart = render::makeTvChart(client, this);
    sp_XYPlotSpec1 = named(chart.plot, "sp_XYPlotSpec1");
    sp_XYLine1 = named(chart.trace, "sp_XYLine1");
    // The chart keeps its size; a screen too small for the window makes it smaller than
    // the chart, and then the chart scrolls, so that its axis and caption stay in reach.
    client->setMinimumSize(sp_XYPlotSpec1->size());
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area stretches the client with the window but not below its minimum size; under
    // that, scroll bars appear.
    scroll->setWidgetResizable(true);
    // The client was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(client);
    setCentralWidget(scroll);

    StatusBar1 = named(statusBar(), "StatusBar1");
    StatusBar1->setFixedHeight(19);
    LabelVerdict = named(new QLabel(QStringLiteral("Pass"), StatusBar1), "LabelVerdict");
    LabelVerdict->setFont(render::pixelFont(11, true));
    LabelVerdict->setAlignment(Qt::AlignCenter);
    LabelVerdict->setMinimumWidth(60);
    StatusBar1->addPermanentWidget(LabelVerdict);
    // There is no record to judge yet, so the "Pass" the label was made with must not be seen.
    LabelVerdict->hide();

    connect(sp_XYPlotSpec1, &chart::Tsp_XYPlot::clicked, this, &TForm4::sp_XYPlotSpec1Click);
    connect(Copy1, &QAction::triggered, this, &TForm4::Copy1Click);
    connect(Main1, &QAction::triggered, this, &TForm4::Main1Click);

    // The menu has to exist before the reference and the limits, whose commands are added to it
    // below.
    m_chartMenu
        = new ChartContextMenu(this, sp_XYPlotSpec1, m_messages, dialogs, protocol::modeWord(protocol::Mode::Tv));
    connect(m_chartMenu, &ChartContextMenu::copyRequested, this, &TForm4::Copy1Click);
    m_reference = new ChartReference(protocol::Mode::Tv, sp_XYLine1, chart.reference, this);
    m_chartMenu->addReferenceCommands(*m_reference);
    m_limits = new ChartLimits(protocol::Mode::Tv, chart.limits, sp_XYLine1, this);
    m_chartMenu->addLimitsCommand(*m_limits);
    // Qt runs connections in the order they were made, so the verdict is up to date before this
    // window's own limitsChanged runs.
    connect(m_limits, &ChartLimits::limitsChanged, this, &TForm4::updateVerdict);
    connect(m_limits, &ChartLimits::limitsChanged, this, &TForm4::limitsChanged);
    // overlay() is called inside the lambda, so the overlay window is made when a trace is first
    // added, not with this window.
    m_chartMenu->addOverlayCommand(*m_reference,
                                   [this](const protocol::ReferenceTrace &trace) { overlay().addTrace(trace); });

    // Size and position include the frame. With a frame of 8 left, right and below and 31 above,
    // and room on the screen, the inside becomes 616 x 424 at (243, 316).
    setOuterSize(*this, QSize(632, 463), QPoint(235, 285));
}

void TForm4::showRecord(const protocol::TvView &view, std::optional<quint64> answer)
{
    m_chartMenu->setAnswer(answer, view.memoryNumber);
    m_chartMenu->setBaseName(files::baseName(view));
    // The callbacks outlive this call, so they hold their own copy of the view; a captured
    // reference could dangle.
    m_chartMenu->setData([this, view] { return files::recordData(view, reference(), judgement()); });
    m_chartMenu->setReadouts([this, view] { return render::tvReadoutStrip(view, reference(), judgement()); });
    render::showTvRecord({sp_XYPlotSpec1, sp_XYLine1}, view);
    m_reference->setShownTrace(files::referenceOf(view));
    // judgement() reads m_view, so the new record has to be stored before updateVerdict runs, or
    // the label would judge the previous one.
    m_view = view;
    m_limits->redraw();
    updateVerdict();
}

const std::optional<protocol::Limits> &TForm4::limits() const
{
    return m_limits->limits();
}

void TForm4::setLimits(const std::optional<protocol::Limits> &limits)
{
    m_limits->setLimits(limits);
}

// Empty until the first showRecord, even if limits are set by then. Nothing is cached: each call
// judges the stored record by the limits of that moment.
std::optional<protocol::Judgement> TForm4::judgement() const
{
    return m_view ? protocol::judgeIf(*m_view, m_limits->limits()) : std::nullopt;
}

void TForm4::updateVerdict()
{
    showVerdict(LabelVerdict, judgement());
}

void TForm4::answersInDoubt(quint64 first, quint64 last)
{
    m_chartMenu->answersInDoubt(first, last);
}

// A window that is not visible is first rendered into a one-pixel image, which forces its layout;
// that is why this is not const.
QSize TForm4::chartSize()
{
    return laidOutChartSize(*this, *sp_XYPlotSpec1);
}

OverlayWindow &TForm4::overlay()
{
    return OverlayWindow::madeOnce(m_overlay, protocol::Mode::Tv, m_messages, m_dialogs, this);
}

const protocol::ReferenceTrace *TForm4::reference() const
{
    return m_reference->reference();
}

void TForm4::setReference(std::optional<protocol::ReferenceTrace> reference)
{
    m_reference->setReference(std::move(reference));
}

// m_form1 is a QPointer: the window is not owned here, and once destroyed it reads as null, which
// Main1Click checks.
void TForm4::setMainWindow(QWidget *form1)
{
    m_form1 = form1;
}

// Closing only hides this window, so show() brings it back with its record; raise() puts it on top
// and activateWindow() asks for the keyboard.
void TForm4::SetFocus()
{
    show();
    raise();
    activateWindow();
}

void TForm4::sp_XYPlotSpec1Click()
{
    Copy1Click();
}

void TForm4::Copy1Click()
{
    copyChart(sp_XYPlotSpec1, m_messages);
}

void TForm4::Main1Click()
{
    if (!m_form1)
        return;
    m_form1->show();
    // Tested after show(), so a main window that was merely hidden passes. A disabled one gets the
    // message and is not raised, though it has been shown.
    if (!m_form1->isEnabled() || !m_form1->isVisible()) {
        m_messages.message(QStringLiteral("Cannot focus a disabled or invisible window"));
        return;
    }
    m_form1->raise();
    m_form1->activateWindow();
}

}
