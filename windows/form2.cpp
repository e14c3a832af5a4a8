/*
 * Shows a SAT record as a chart with a column of readouts beside it. A point of the trace has its
 * frequency as Y and its level as X. showRecord fills the trace first and then moves ScrollBar1,
 * whose change handler places the marker and rewrites the frequency, level, difference and
 * verdict. These readouts come from sp_XYLine1 and m_marker, together with the reference and
 * limits kept by m_reference and m_limits. The chart's menu gets lambdas that look up the
 * reference and marker when they run. emptyTrace takes the data away again, and the handlers then
 * return early.
 */
#include "windows/form2.h"

#include "chart/xyplot.h"
#include "files/names.h"
#include "files/recorddata.h"
#include "files/reference.h"
#include "protocol/readingtext.h"
#include "protocol/record.h"
#include "render/charts.h"
#include "render/fonts.h"
#include "render/pictures.h"
#include "session/instrumentsession.h"
#include "windows/chartcontextmenu.h"
#include "windows/chartlimits.h"
#include "windows/chartreference.h"
#include "windows/copychart.h"
#include "windows/fittext.h"
#include "windows/named.h"
#include "windows/outersize.h"
#include "windows/overlaywindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace windows {

namespace {
// The font has to be set before sizeHint() is asked, since the label's height comes from it. The
// width is what remains of the panel less 2 pixels: a left edge of 8 gives 90, one of 16 gives 82.
// The 100 here must match the width layoutPanels gives Panel1.
QLabel *readout(QWidget *panel, const QString &text, int left, int top, const QFont &font)
{
    auto *label = new QLabel(text, panel);
    label->setFont(font);
    // The readouts change with every record and marker move: each gets the
    // panel's width from its left edge, so no value is ever cut short.
    constexpr int panelWidth = 100;
    label->setGeometry(left, top, panelWidth - left - 2, label->sizeHint().height());
    return label;
}
}

TForm2::TForm2(base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_messages(messages)
    , m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Spec-Memory"));
    // The window's ground takes the colour of a text field. Child widgets inherit this palette,
    // which is why the two panels below are given the application's palette explicitly.
    QPalette windowColour = palette();
    windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
    setPalette(windowColour);
    const QFont windowFont = render::pixelFont(11);

    MainMenu1 = named(menuBar(), "MainMenu1");
    Copy1 = named(MainMenu1->addAction(QStringLiteral("&Copy")), "Copy1");
    StatusBar1 = named(statusBar(), "StatusBar1");
    StatusBar1->setFixedHeight(19);
    Setup1 = named(MainMenu1->addMenu(QStringLiteral("&View")), "Setup1");
    Grid1 = named(Setup1->addAction(QStringLiteral("Grid")), "Grid1");
    Grid1->setCheckable(true);
    Thick1 = named(Setup1->addAction(QStringLiteral("Thick")), "Thick1");
    Thick1->setCheckable(true);

    auto *client = new QWidget(this);
    client->setFont(windowFont);
    setCentralWidget(client);
    // The client area is a plain QWidget, so its resizes are caught in eventFilter instead of in
    // an override.
    client->installEventFilter(this);

    const QPalette panelColour = QApplication::palette();
    Panel1 = named(new QFrame(client), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setPalette(panelColour);
    Panel1->setAutoFillBackground(true);
    Panel2 = named(new QFrame(client), "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setPalette(panelColour);
    Panel2->setAutoFillBackground(true);
    Panel2->resize(481, Panel2->height());

    const render::SatChart chart = render::makeSatChart(Panel2, this);
    sp_XYPlotSpec = named(chart.plot, "sp_XYPlotSpec");
    sp_XYLine1 = named(chart.trace, "sp_XYLine1");
    sp_LineMarker1 = named(chart.marker, "sp_LineMarker1");

    const QFont font13 = render::pixelFont(13);
    Label1 = named(readout(Panel1, QStringLiteral("Start:"), 8, 16, font13), "Label1");
    Label4 = named(readout(Panel1, QStringLiteral("Label4"), 16, 32, windowFont), "Label4");
    Label2 = named(readout(Panel1, QStringLiteral("Stop:"), 8, 56, windowFont), "Label2");
    Label5 = named(readout(Panel1, QStringLiteral("Label5"), 16, 72, windowFont), "Label5");
    Label3 = named(readout(Panel1, QStringLiteral("Span:"), 8, 96, windowFont), "Label3");
    Label6 = named(readout(Panel1, QStringLiteral("Label6"), 16, 112, windowFont), "Label6");
    Label7 = named(readout(Panel1, QStringLiteral("Marker:"), 8, 136, windowFont), "Label7");
    Label8 = named(readout(Panel1, QStringLiteral("Label8"), 16, 152, windowFont), "Label8");
    Label9 = named(readout(Panel1, QStringLiteral("00.0 dBuV"), 8, 176, render::pixelFont(16, true)), "Label9");
    fitText(Label9);
    LabelDelta = named(readout(Panel1, protocol::differenceText(0, std::nullopt, protocol::TextStyle::Window), 8, 200,
                               render::pixelFont(13, true)),
                       "LabelDelta");
    // Hidden until there is a reference to compare with; updateDelta and Cursor1Click decide when
    // it shows.
    LabelDelta->hide();
    LabelVerdict = named(readout(Panel1, QStringLiteral("Pass"), 8, 224, render::pixelFont(13, true)), "LabelVerdict");
    LabelVerdict->setAlignment(Qt::AlignCenter);
    LabelVerdict->hide();

    ScrollBar1 = named(new QScrollBar(Qt::Vertical, client), "ScrollBar1");
    ScrollBar1->setRange(0, 10000);
    // Set before valueChanged is connected, so building the window does not run ScrollBar1Change,
    // which leads to m_reference and m_limits before they are made. The wide range above holds
    // until showRecord narrows it to the record's points.
    ScrollBar1->setValue(protocol::FirstScrollPosition);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    // The marker can be moved from the keyboard as well.
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);

    Cursor1 = named(Setup1->addAction(QStringLiteral("Cursor")), "Cursor1");
    Cursor1->setCheckable(true);
    Cursor1->setChecked(true);
    Help1 = named(MainMenu1->addAction(QStringLiteral("&Help")), "Help1");

    connect(Copy1, &QAction::triggered, this, &TForm2::Copy1Click);
    connect(sp_XYPlotSpec, &chart::Tsp_XYPlot::doubleClicked, this, &TForm2::sp_XYPlotSpecDblClick);
    connect(Grid1, &QAction::triggered, this, &TForm2::Grid1Click);
    connect(Thick1, &QAction::triggered, this, &TForm2::Thick1Click);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm2::ScrollBar1Change);
    connect(Cursor1, &QAction::triggered, this, &TForm2::Cursor1Click);
    connect(Help1, &QAction::triggered, this, &TForm2::Help1Click);

    m_chartMenu
        = new ChartContextMenu(this, sp_XYPlotSpec, m_messages, dialogs, protocol::modeWord(protocol::Mode::Sat));
    connect(m_chartMenu, &ChartContextMenu::copyRequested, this, &TForm2::Copy1Click);
    m_reference = new ChartReference(protocol::Mode::Sat, sp_XYLine1, chart.reference, this);
    m_chartMenu->addReferenceCommands(*m_reference);
    connect(m_reference, &ChartReference::referenceChanged, this, &TForm2::updateDelta);
    m_limits = new ChartLimits(protocol::Mode::Sat, chart.limits, sp_XYLine1, this);
    m_chartMenu->addLimitsCommand(*m_limits);
    connect(m_limits, &ChartLimits::limitsChanged, this, &TForm2::updateVerdict);
    // Qt runs connections in the order they were made, so LabelVerdict is already up to date when
    // limitsChanged goes out.
    connect(m_limits, &ChartLimits::limitsChanged, this, &TForm2::limitsChanged);
    QAction *toPeak = m_chartMenu->addCommand(QStringLiteral("Marker to Peak"), QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(toPeak, &QAction::triggered, this, &TForm2::markerToPeak);
    m_chartMenu->addOverlayCommand(*m_reference,
                                   [this](const protocol::ReferenceTrace &trace) { overlay().addTrace(trace); });

    setOuterSize(*this, QSize(610, 500));
}

// The order matters: the trace is replaced before the scroll bar moves, and the scroll bar before
// the closing updates, because each step reads what the one before it left.
void TForm2::showRecord(const protocol::SatView &view, std::optional<quint64> answer)
{
    m_chartMenu->setAnswer(answer, view.memoryNumber);
    m_chartMenu->setBaseName(files::baseName(view));
    // The record is captured by copy, so the export outlives the caller's view. The reference and
    // the judgement are looked up when the lambda runs and so follow later marker moves and
    // changed limits.
    m_chartMenu->setData([this, view] { return files::recordData(view, reference(), judgement()); });
    m_chartMenu->setReadouts(
        [this, view] { return render::satReadoutStrip(view, markerReading(), reference(), judgement()); });
    // ScrollBar1Change takes frequency and level from sp_XYLine1. If the scroll bar moved first,
    // the marker would land on a point of the earlier record.
    render::showSatRecord({sp_XYPlotSpec, sp_XYLine1, sp_LineMarker1}, view);
    m_reference->setShownTrace(files::referenceOf(view));
    m_limits->redraw();
    Label4->setText(protocol::wholeMhzText(view.readouts.start, protocol::TextStyle::Window));
    Label5->setText(protocol::wholeMhzText(view.readouts.stop, protocol::TextStyle::Window));
    Label6->setText(protocol::wholeMhzText(view.readouts.span, protocol::TextStyle::Window));
    Label8->setText(protocol::wholeMhzText(view.readouts.marker, protocol::TextStyle::Window));
    // Read before the range changes, because setMaximum pulls a larger value down to the last
    // point and the old position would be lost.
    const int positionBefore = ScrollBar1->value();
    const protocol::MarkerReading marker = protocol::markerReading(view, positionBefore);
    ScrollBar1->setMinimum(0);
    ScrollBar1->setMaximum(protocol::PointCount - 1);
    // Each move of the scroll bar runs its handler, which puts the marker and its readouts on the point.
    ScrollBar1->setValue(0);
    // QScrollBar reports only a value that differs. Going by way of 0 makes a marker that stays at
    // 40 run the handler for 0 and again for 40, so its readouts come from the new record. Only a
    // position that is 0 throughout reports nothing.
    ScrollBar1->setValue(marker.scrollPosition());
    // The handler builds m_marker from the trace's points; the reading taken from the record
    // itself replaces it, and also counts when the handler did not run.
    m_marker = marker;
    // A read that moves the scroll bar gives it back when "Cursor" off had taken it.
    if (positionBefore != 0 || ScrollBar1->value() != 0)
        ScrollBar1->setEnabled(true);
    // The scroll bar may have kept its position, and then its change did not run.
    updateDelta();
    updateVerdict();
}

render::SatViewSettings TForm2::viewSettings() const
{
    return {Grid1->isChecked(), Thick1->isChecked(), Cursor1->isChecked()};
}

void TForm2::answersInDoubt(quint64 first, quint64 last)
{
    m_chartMenu->answersInDoubt(first, last);
}

QSize TForm2::chartSize()
{
    return laidOutChartSize(*this, *sp_XYPlotSpec);
}

// The main window runs this as a step of a mode switch. The marker is reset before updateVerdict,
// so judgement() finds nothing to judge. The scroll bar keeps its position, which the next
// showRecord starts from.
void TForm2::emptyTrace()
{
    sp_XYLine1->Clear();
    // The picture keeps the record's caption and so its name; there is no data left to export.
    m_chartMenu->setData(nullptr);
    m_chartMenu->setReadouts(nullptr);
    m_reference->setShownTrace(std::nullopt);
    m_marker.reset();
    m_limits->redraw();
    updateVerdict();
}

const protocol::ReferenceTrace *TForm2::reference() const
{
    return m_reference->reference();
}

void TForm2::setReference(std::optional<protocol::ReferenceTrace> reference)
{
    m_reference->setReference(std::move(reference));
}

void TForm2::updateDelta()
{
    const protocol::ReferenceTrace *reference = m_reference->reference();
    // Visibility is settled before the early return, so the label disappears with the reference
    // even when the scroll bar is on no point.
    LabelDelta->setVisible(reference && Cursor1->isChecked());
    const int p = ScrollBar1->value();
    if (!reference || p < 0 || p >= sp_XYLine1->Count())
        return;
    // The line's points are the record's, in its order.
    const double freq = sp_XYLine1->GetY(p);
    LabelDelta->setText(protocol::differenceText(sp_XYLine1->GetX(p),
                                                 reference->levelAt(freq, protocol::occurrence(sp_XYLine1->Ys(), p)),
                                                 protocol::TextStyle::Window));
}

const std::optional<protocol::Limits> &TForm2::limits() const
{
    return m_limits->limits();
}

void TForm2::setLimits(const std::optional<protocol::Limits> &limits)
{
    m_limits->setLimits(limits);
}

// Judges the stored marker whether or not "Cursor" is checked, unlike markerReading(). Without a
// marker there is no judgement.
std::optional<protocol::Judgement> TForm2::judgement() const
{
    return m_marker ? protocol::judgeIf(*m_marker, m_limits->limits()) : std::nullopt;
}

void TForm2::updateVerdict()
{
    // A marker on no point has no level to judge, and the level readout shows an earlier one.
    showVerdict(LabelVerdict, judgement());
}

// With "Cursor" off the readout strip gets no marker, as the window then shows none.
std::optional<protocol::MarkerReading> TForm2::markerReading() const
{
    return Cursor1->isChecked() ? m_marker : std::nullopt;
}

void TForm2::markerToPeak()
{
    if (!Cursor1->isChecked())
        return;
    const chart::Tsp_Axis *freqs = sp_XYPlotSpec->LeftAxis();
    // The axis may run either way, so its ends are put in order first. They are the axis's present
    // limits, so a zoomed chart is searched only in the part on view.
    const auto [lo, hi] = std::minmax({freqs->fMin(), freqs->fMax()});
    if (const std::optional<int> peak = render::peakPoint(*sp_XYLine1, lo, hi))
        ScrollBar1->setValue(*peak);
}

// The constructor only hands over a lambda that calls this, so opening the chart window does not
// make an overlay window.
OverlayWindow &TForm2::overlay()
{
    return OverlayWindow::madeOnce(m_overlay, protocol::Mode::Sat, m_messages, m_dialogs, this);
}

QString TForm2::helpText()
{
    return QStringLiteral(" Press SHIFT and select an area to zoom with the mouse.   \r\n"
                          " Press CTRL and pan with the mouse.                       \r\n"
                          " Press SHIFT and click without moving to restore.         \r\n"
                          " Doubble-click to copy picture to clipboard.              \r\n");
}

// Unlike QWidget::setFocus, this brings the whole window forward: shown if hidden, raised above
// the others and made active.
void TForm2::SetFocus()
{
    show();
    raise();
    activateWindow();
}

void TForm2::Copy1Click()
{
    copyChart(sp_XYPlotSpec, m_messages);
}

void TForm2::sp_XYPlotSpecDblClick()
{
    Copy1Click();
}

// Qt flips a checkable action before it emits triggered, so isChecked() is already the new state
// here and in the other toggles.
void TForm2::Grid1Click()
{
    render::applyGrid({sp_XYPlotSpec, sp_XYLine1, sp_LineMarker1}, Grid1->isChecked());
}

void TForm2::Thick1Click()
{
    render::applyThick({sp_XYPlotSpec, sp_XYLine1, sp_LineMarker1}, Thick1->isChecked());
}

void TForm2::FormResize()
{
    const QMargins frame = frameOf(*this);
    // The chart's width follows the window's outer width, frame included: 610 outside gives 480. A
    // very narrow window gives 0 instead of a negative width. The height is left to layoutPanels.
    Panel2->resize(std::max(0, frame.left() + width() + frame.right() - 130), Panel2->height());
    layoutPanels();
}

// Takes the chart's width from Panel2 as FormResize last set it and fits the rest around it. With
// a chart of 480 the scroll bar covers 480 to 496, while Panel1 keeps to the client's right edge.
void TForm2::layoutPanels()
{
    const QWidget *client = centralWidget();
    const int height = client->height();
    const int chartWidth = Panel2->width();
    Panel2->setGeometry(0, 0, chartWidth, height);
    const QRect inside = Panel2->contentsRect();
    sp_XYPlotSpec->setGeometry(inside.x(), inside.y(), std::max(0, inside.width()), std::max(0, inside.height()));
    ScrollBar1->setGeometry(chartWidth, 0, 17, height);
    Panel1->setGeometry(client->width() - 100, 0, 100, height);
}

void TForm2::ScrollBar1Change()
{
    const int p = ScrollBar1->value();
    // The scroll bar's range is not tied to the trace: after emptyTrace it can still be moved
    // while there are no points to read.
    if (p < 0 || p >= sp_XYLine1->Count())
        return;
    sp_LineMarker1->setPosition(sp_XYLine1->GetY(p));
    m_marker = protocol::MarkerReading{sp_XYLine1->GetY(p), sp_XYLine1->GetX(p), p};
    // Point frequencies reach 2^31 + 2^15 with the offset: too wide for an int.
    Label8->setText(protocol::wholeMhzText(qint64(sp_LineMarker1->Position()), protocol::TextStyle::Window));
    Label9->setText(protocol::levelReadout(sp_XYLine1->GetX(p)));
    // fitText only ever shrinks, so the full size is restored first; otherwise one wide value
    // would leave the later, shorter ones small.
    Label9->setFont(render::pixelFont(16, true));
    fitText(Label9);
    updateDelta();
    updateVerdict();
}

void TForm2::Cursor1Click()
{
    const bool on = Cursor1->isChecked();
    sp_LineMarker1->setVisible(on);
    ScrollBar1->setEnabled(on);
    Label7->setVisible(on);
    Label8->setVisible(on);
    Label9->setVisible(on);
    // The difference needs both the cursor and a reference, the same condition updateDelta
    // applies.
    LabelDelta->setVisible(on && m_reference->reference());
}

void TForm2::Help1Click()
{
    m_messages.message(helpText(), QStringLiteral("QuorvanColor"));
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The client area can change size while the window does not, as when the menu bar's height
// changes. The event is passed on, not consumed.
bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layoutPanels();
    return QMainWindow::eventFilter(watched, event);
}

}
