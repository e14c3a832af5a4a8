#pragma once

#include "base/messagesink.h"
#include "protocol/views.h"

#include <QMainWindow>

#include <optional>

namespace protocol {
struct ReferenceTrace;
struct SatView;
}

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QStatusBar;
namespace chart {
class Tsp_LineMarker;
class Tsp_XYLine;
class Tsp_XYPlot;
}
namespace render {
struct SatViewSettings;
}

namespace windows {

class ChartContextMenu;
class ChartReference;
class FileDialogs;
class OverlayWindow;

// The SAT spectrum window: the chart with frequency down the left axis and level
// along the bottom, a marker moved by the scroll bar, and the readout panel.
//
// Its components carry their names as object names, for tests and for
// accessibility tools:
// - `MainMenu1`: the menu bar, with `Copy1` ("&Copy"), `Setup1` (the "&View"
//   menu: `Grid1`, `Thick1`, `Cursor1`) and `Help1` ("&Help").
// - `Panel2`: the frame of the chart `sp_XYPlotSpec`; `sp_XYLine1`: the trace;
//   `sp_LineMarker1`: the red marker; `ScrollBar1`: moves it point by point.
// - `Panel1`: the readout panel: `Label1` "Start:" over `Label4`, the start
//   frequency; `Label2` "Stop:" over `Label5`, the stop frequency; `Label3`
//   "Span:" over `Label6`, the span; `Label7` "Marker:" over `Label8`, the
//   marker frequency; `Label9`, the marker level; `LabelDelta`, shown with a
//   reference, the level at the marker minus the reference's there.
// - `StatusBar1`: an empty status bar.
class TForm2 : public QMainWindow
{
    Q_OBJECT
public:
    // `dialogs` choose the files the chart is saved to and the references it loads.
    TForm2(base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent = nullptr);

    // After a record read: show the window again if the user closed it, and bring it to the front.
    void SetFocus();

    // A SAT record read: trace, caption, readouts, marker and its scroll
    // position; `answer` is the instrument's answer a live read took it from,
    // none for a saved record.
    void showRecord(const protocol::SatView &view, std::optional<quint64> answer = std::nullopt);
    // The instrument's answers first to last may be another position's: a
    // record shown from one of them is not saved, and the user is told so.
    void answersInDoubt(quint64 first, quint64 last);
    // What the View menu is set to, and the chart's size: what a picture of a
    // record drawn elsewhere takes to look as it would here.
    render::SatViewSettings viewSettings() const;
    QSize chartSize();
    // A change of the instrument's mode empties the trace; the rest stays.
    void emptyTrace();

    // The reference trace the chart shows, or null.
    const protocol::ReferenceTrace *reference() const;
    // Shows a reference trace, or none, as the chart's menu does.
    void setReference(std::optional<protocol::ReferenceTrace> reference);

    // The SAT traces drawn together, made hidden on first use.
    OverlayWindow &overlay();

    static QString helpText();

public slots:
    void Copy1Click();
    void sp_XYPlotSpecDblClick();
    // The View items are checkable actions: a trigger has already inverted the
    // check mark when these run, and they apply it.
    void Grid1Click();
    void Thick1Click();
    void FormResize();
    void ScrollBar1Change();
    void Cursor1Click();
    void Help1Click();
    // Moves the scroll bar to the highest point in the frequencies the chart shows.
    void markerToPeak();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanels();
    void updateDelta();
    // The marker for a picture's readings; none while "Cursor" is off.
    std::optional<protocol::MarkerReading> markerReading() const;

    base::MessageSink &m_messages;
    // The chart's context menu, with the record's files.
    ChartContextMenu *m_chartMenu;
    // The reference trace under the chart's trace.
    ChartReference *m_reference;
    QMenuBar *MainMenu1;
    QAction *Copy1;
    QStatusBar *StatusBar1;
    QMenu *Setup1;
    QAction *Grid1;
    QAction *Thick1;
    chart::Tsp_LineMarker *sp_LineMarker1;
    QFrame *Panel1;
    QFrame *Panel2;
    chart::Tsp_XYPlot *sp_XYPlotSpec;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *LabelDelta;
    QScrollBar *ScrollBar1;
    QAction *Cursor1;
    QAction *Help1;
    // The SAT trace series: levels as X, frequencies as Y.
    chart::Tsp_XYLine *sp_XYLine1;
    FileDialogs &m_dialogs;
    OverlayWindow *m_overlay = nullptr;
    // Where the marker stands: as the last read left it, or at the point the scroll bar was moved to.
    std::optional<protocol::MarkerReading> m_marker;
};

}
