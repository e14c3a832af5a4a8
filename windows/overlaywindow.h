#pragma once

#include "base/messagesink.h"
#include "protocol/views.h"
#include "render/charts.h"

#include <QList>
#include <QMainWindow>

class QAction;

namespace windows {

class ChartContextMenu;
class FileDialogs;

// Traces of one mode drawn together, at most eight, on the chart of the mode's
// window: the positions an Archive window overlays and the records "Add To
// Overlay" adds, each in its own colour and named in the legend. Its chart's
// context menu copies, saves and exports it as a chart window's does, and
// "Clear Overlay" empties it. The chart is `overlayChart`, its lines
// `overlayTrace1` to `overlayTrace8`.
class OverlayWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `dialogs` choose the files the overlay is saved to.
    OverlayWindow(protocol::Mode mode, base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent);

    protocol::Mode mode() const { return m_chart.mode; }
    const QList<protocol::ReferenceTrace> &traces() const { return m_traces; }
    chart::Tsp_XYPlot *chart() const { return m_chart.plot; }

    // The positions an Archive window overlays, in place of the traces shown,
    // and the window brought to the front; more than eight are refused with a
    // box and nothing changes. False when refused.
    bool showTraces(QList<protocol::ReferenceTrace> traces);
    // A trace after those shown, and the window brought to the front; a ninth
    // is refused with a box and nothing changes. False when refused.
    bool addTrace(protocol::ReferenceTrace trace);

    // The chart window's overlay in `slot`, made there hidden on first use.
    static OverlayWindow &madeOnce(OverlayWindow *&slot, protocol::Mode mode, base::MessageSink &messages,
                                   FileDialogs &dialogs, QWidget *chartWindow);

private:
    void showShown();

    base::MessageSink &m_messages;
    render::OverlayChart m_chart;
    ChartContextMenu *m_chartMenu;
    QAction *m_clear;
    QList<protocol::ReferenceTrace> m_traces;
};

}
