/*
 * Draws several reference traces in one chart, in a window that belongs to a chart window.
 * m_traces is the single list of what is drawn: it is replaced, extended or emptied, and showShown
 * then brings the chart, the menu and the window into line with it. The trace limit is checked
 * before the list is touched, so a refused call leaves the drawing unchanged.
 */
#include "windows/overlaywindow.h"

#include "chart/xyplot.h"
#include "files/recorddata.h"
#include "protocol/readingtext.h"
#include "render/pictures.h"
#include "windows/chartcontextmenu.h"
#include "windows/copychart.h"
#include "windows/outersize.h"

#include <QAction>

namespace windows {

// Qt::Window makes this a top-level window despite its parent, which still owns and deletes it.
OverlayWindow::OverlayWindow(protocol::Mode mode, base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_messages(messages)
{
    // Closing the main window ends the program, whatever else is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("Overlay"));
    setWindowTitle(protocol::modeWord(mode) + QStringLiteral(" Overlay"));
    m_chart = render::makeOverlayChart(mode, this, this);
    m_chart.plot->setObjectName(QStringLiteral("overlayChart"));
    setCentralWidget(m_chart.plot);

    m_chartMenu = new ChartContextMenu(this, m_chart.plot, m_messages, dialogs,
                                       protocol::modeWord(mode) + QStringLiteral("-overlay"));
    connect(m_chartMenu, &ChartContextMenu::copyRequested, this, [this] { copyChart(m_chart.plot, m_messages); });
    m_clear = m_chartMenu->addCommand(QStringLiteral("Clear Overlay"), QKeySequence());
    // The list starts empty; showShown enables the command once there are traces.
    m_clear->setEnabled(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_traces.clear();
        showShown();
    });
    // The chart of the mode's window, with room for the legend's eight rows above its field.
    setOuterSize(*this, mode == protocol::Mode::Sat ? QSize(500, 600) : QSize(632, 560));
}

// Replaces the whole list. Exactly MaxOverlayTraces traces are accepted; an empty list clears the
// chart without bringing the window up.
bool OverlayWindow::showTraces(QList<protocol::ReferenceTrace> traces)
{
    if (traces.size() > files::MaxOverlayTraces) {
        m_messages.message(QStringLiteral("Cannot overlay %1 positions: an overlay draws at most %2 traces.")
                               .arg(traces.size())
                               .arg(files::MaxOverlayTraces));
        return false;
    }
    m_traces = std::move(traces);
    showShown();
    return true;
}

bool OverlayWindow::addTrace(protocol::ReferenceTrace trace)
{
    // Uses >= where showTraces uses >, because one more trace is about to join: a full list is
    // valid but cannot grow.
    if (m_traces.size() >= files::MaxOverlayTraces) {
        m_messages.message(QStringLiteral("Cannot add %1 to the overlay: it draws %2 traces already, the most it "
                                          "can. \"Clear Overlay\" in its chart's menu empties it.")
                               .arg(protocol::traceName(trace, protocol::TextStyle::Window))
                               .arg(files::MaxOverlayTraces));
        return false;
    }
    m_traces << std::move(trace);
    showShown();
    return true;
}

// `slot` is the caller's own pointer, taken by reference so that the new window is stored there.
// Null means not made yet; later calls return the same window and ignore the other arguments. The
// chart window becomes the parent, so the overlay lasts no longer than it.
OverlayWindow &OverlayWindow::madeOnce(OverlayWindow *&slot, protocol::Mode mode, base::MessageSink &messages,
                                       FileDialogs &dialogs, QWidget *chartWindow)
{
    if (!slot)
        slot = new OverlayWindow(mode, messages, dialogs, chartWindow);
    return *slot;
}

// Must run after every change to m_traces, since the chart and the Clear command are updated only
// here.
void OverlayWindow::showShown()
{
    render::showOverlay(m_chart, m_traces);
    m_clear->setEnabled(!m_traces.isEmpty());
    const protocol::Mode mode = m_chart.mode;
    // With nothing drawn, the menu's callbacks are dropped and the window is neither hidden nor
    // raised, so clearing leaves an open overlay where it is.
    if (m_traces.isEmpty()) {
        m_chartMenu->setData(nullptr);
        m_chartMenu->setReadouts(nullptr);
        return;
    }
    // The callbacks read m_traces through `this` when they run, so they use the current list, not
    // a copy.
    m_chartMenu->setData([this, mode] { return files::overlayData(mode, m_traces); });
    m_chartMenu->setReadouts([this, mode] { return render::overlayReadoutStrip(mode, m_traces.size()); });
    show();
    raise();
    activateWindow();
}

}
