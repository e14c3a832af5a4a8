#pragma once

#include "files/recorddata.h"
#include "files/reference.h"
#include "serial/messagesink.h"
#include "windows/pictures.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QKeySequence;
class QMenu;
class QWidget;
namespace chart {
class Tsp_XYLine;
class Tsp_XYPlot;
}

namespace windows {

class FileDialogs;

// What a chart window offers beyond its menu bar: the chart's context menu
// with "Copy", "Save Picture As...", "Export Data As CSV..." and "Export Data
// As Spreadsheet...", the last three also on Ctrl+S, Ctrl+E and Ctrl+Shift+E
// anywhere in the window; below a separator the reference trace: "Set As
// Reference", "Load Reference..." and "Clear Reference".
class ChartMenu : public QObject
{
    Q_OBJECT
public:
    // The files are named after `baseName` until setBaseName() names them after a record.
    ChartMenu(QWidget *window, chart::Tsp_XYPlot *chart, serial::MessageSink &messages, const QString &baseName);

    // The dialogs that choose the files; Qt's own unless set.
    void setFileDialogs(FileDialogs &dialogs) { m_dialogs = &dialogs; }

    // The file name without its extension.
    void setBaseName(const QString &baseName) { m_baseName = baseName; }
    // The data that "Export Data As CSV..." and "Export Data As Spreadsheet..."
    // write, given the reference shown or null; none disables both.
    void setData(std::function<files::RecordData(const protocol::ReferenceTrace *)> data);
    // The readings "Save Picture As..." draws under the chart, given the reference shown
    // or null; without them the picture is the chart alone.
    void setReadouts(std::function<ReadoutStrip(const protocol::ReferenceTrace *)> readouts)
    {
        m_readouts = std::move(readouts);
    }

    // The reference of `mode` goes into `referenceLine`, under `trace`.
    void enableReference(protocol::Mode mode, chart::Tsp_XYLine *trace, chart::Tsp_XYLine *referenceLine);
    // The trace the window shows, as "Set As Reference" would take it; none after it was emptied.
    void setShownTrace(std::optional<protocol::ReferenceTrace> shown);
    // The reference shown, or null.
    const protocol::ReferenceTrace *reference() const { return m_reference ? &*m_reference : nullptr; }
    // Shows a reference, or none, as "Set As Reference" and "Clear Reference" do.
    void setReference(std::optional<protocol::ReferenceTrace> reference) { showReference(std::move(reference)); }
    // Adds a command of the window's own below the others.
    QAction *addCommand(const QString &text, const QKeySequence &shortcut);

signals:
    // "Copy" was chosen: the window copies as its menu bar's Copy does.
    void copyRequested();
    // A reference was set, loaded or cleared.
    void referenceChanged();

private:
    void savePicture();
    void exportCsv();
    void exportSpreadsheet();
    // The path the user chose, or empty; its folder is the one suggested next time.
    QString askPath(const QString &caption, const QString &extension, const QString &filters);
    // A failure shows "Cannot save <path>: <reason>".
    void write(const QString &path, const QByteArray &bytes);
    void report(const QString &path, const std::optional<QString> &failure);
    void setAsReference();
    void loadReference();
    void clearReference();
    void showReference(std::optional<protocol::ReferenceTrace> reference);

    QWidget *m_window;
    chart::Tsp_XYPlot *m_chart;
    serial::MessageSink &m_messages;
    FileDialogs *m_dialogs;
    QString m_baseName;
    std::function<files::RecordData(const protocol::ReferenceTrace *)> m_data;
    std::function<ReadoutStrip(const protocol::ReferenceTrace *)> m_readouts;
    QMenu *m_menu;
    QAction *m_exportCsv;
    QAction *m_exportSpreadsheet;
    protocol::Mode m_mode = protocol::Mode::Sat;
    chart::Tsp_XYLine *m_trace = nullptr;
    chart::Tsp_XYLine *m_referenceLine = nullptr;
    QAction *m_setReference = nullptr;
    QAction *m_clearReference = nullptr;
    QAction *m_commandsSeparator = nullptr;
    std::optional<protocol::ReferenceTrace> m_shown;
    std::optional<protocol::ReferenceTrace> m_reference;
};

}
