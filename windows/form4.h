#pragma once

#include "base/messagesink.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

namespace protocol {
struct ReferenceTrace;
struct TvView;
}

class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
namespace chart {
class Tsp_XYLine;
class Tsp_XYPlot;
}

namespace windows {

class ChartContextMenu;
class ChartReference;
class FileDialogs;
class OverlayWindow;

// The TV window: the record's levels over its frequencies; a click on the chart copies it.
// Its components carry their names as object names:
// - `MainMenu1`: the menu bar, with `Copy1` ("&Copy") and `Window1` (the
//   "&Windows" menu, whose `Main1` brings the main window to the front).
// - `sp_XYPlotSpec1`: the chart, its bottom caption the record's settings;
//   `sp_XYLine1`: the trace.
// - `StatusBar1`: an empty status bar.
class TForm4 : public QMainWindow
{
    Q_OBJECT
public:
    // `dialogs` choose the files the chart is saved to and the references it loads.
    TForm4(base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent = nullptr);

    // The window that "&Main" brings to the front.
    void setMainWindow(QWidget *form1);

    // After a record read: show the window again if the user closed it, and bring it to the front.
    void SetFocus();

    // A TV record read: its trace and the caption with its settings; `answer`
    // is the instrument's answer a live read took it from, none for a saved record.
    void showRecord(const protocol::TvView &view, std::optional<quint64> answer = std::nullopt);
    // The instrument's answers first to last may be another position's: a
    // record shown from one of them is not saved, and the user is told so.
    void answersInDoubt(quint64 first, quint64 last);
    // The chart's size as the window lays it out, shown or not.
    QSize chartSize();

    // The reference trace the chart shows, or null.
    const protocol::ReferenceTrace *reference() const;
    // Shows a reference trace, or none, as the chart's menu does.
    void setReference(std::optional<protocol::ReferenceTrace> reference);

    // The TV traces drawn together, made hidden on first use.
    OverlayWindow &overlay();

public slots:
    void sp_XYPlotSpec1Click();
    void Copy1Click();
    void Main1Click();

private:
    base::MessageSink &m_messages;
    // The chart's context menu, with the record's files.
    ChartContextMenu *m_chartMenu;
    // The reference trace under the chart's trace.
    ChartReference *m_reference;
    FileDialogs &m_dialogs;
    OverlayWindow *m_overlay = nullptr;
    QPointer<QWidget> m_form1;
    QMenuBar *MainMenu1;
    QAction *Copy1;
    QMenu *Window1;
    QAction *Main1;
    chart::Tsp_XYPlot *sp_XYPlotSpec1;
    chart::Tsp_XYLine *sp_XYLine1;
    QStatusBar *StatusBar1;
};

}
