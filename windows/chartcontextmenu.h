#pragma once

#include "base/messagesink.h"
#include "files/recorddata.h"
#include "render/pictures.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QKeySequence;
class QMenu;
class QWidget;
namespace chart {
class Tsp_XYPlot;
}

namespace windows {

class ChartReference;
class FileDialogs;

// What a chart window offers beyond its menu bar: the chart's context menu
// with "Copy", "Save Picture As...", "Export Data As CSV..." and "Export Data
// As Spreadsheet...", the last three also on Ctrl+S, Ctrl+E and Ctrl+Shift+E
// anywhere in the window; below a separator the commands on the window's
// reference trace: "Set As Reference", "Load Reference..." and "Clear Reference".
class ChartContextMenu : public QObject
{
    Q_OBJECT
public:
    // The files are named after `baseName` until setBaseName() names them after a record;
    // `dialogs` choose them.
    ChartContextMenu(QWidget *window, chart::Tsp_XYPlot *chart, base::MessageSink &messages, FileDialogs &dialogs,
                     const QString &baseName);

    // The file name without its extension.
    void setBaseName(const QString &baseName) { m_baseName = baseName; }
    // The data that "Export Data As CSV..." and "Export Data As Spreadsheet..."
    // write; none disables both.
    void setData(std::function<files::RecordData()> data);
    // The readings "Save Picture As..." draws under the chart; without them the
    // picture is the chart alone.
    void setReadouts(std::function<render::ReadoutStrip()> readouts) { m_readouts = std::move(readouts); }

    // The record shown was read from the instrument's answer numbered so, or
    // from a file (none); it is memory `position`.
    void setAnswer(std::optional<quint64> answer, int position);
    // The instrument's answers first to last may be another position's. When
    // the record shown is one of them, the user is told so now, and each save
    // of it says so again and saves nothing.
    void answersInDoubt(quint64 first, quint64 last);

    // The commands on the window's reference trace, which they set, load and clear.
    void addReferenceCommands(ChartReference &reference);
    // Adds a command of the window's own below the others.
    QAction *addCommand(const QString &text, const QKeySequence &shortcut);
    // "Add To Overlay" (Ctrl+L) below the others: hands the trace the window
    // shows to `add`, enabled while there is one.
    void addOverlayCommand(ChartReference &shown, std::function<void(const protocol::ReferenceTrace &)> add);

signals:
    // "Copy" was chosen: the window copies as its menu bar's Copy does.
    void copyRequested();

private:
    // True, after telling the user, while the record shown may be another position's.
    bool refusedInDoubt();
    void savePicture();
    void exportCsv();
    void exportSpreadsheet();
    // The path the user chose, or empty; its folder is the one suggested next time.
    QString askPath(const QString &caption, const QString &extension, const QString &filters);
    // A failure shows "Cannot save <path>: <reason>".
    void write(const QString &path, const QByteArray &bytes);
    void report(const QString &path, const std::optional<QString> &failure);
    void loadReference();

    QWidget *m_window;
    chart::Tsp_XYPlot *m_chart;
    base::MessageSink &m_messages;
    FileDialogs &m_dialogs;
    QString m_baseName;
    std::function<files::RecordData()> m_data;
    std::function<render::ReadoutStrip()> m_readouts;
    QMenu *m_menu;
    QAction *m_exportCsv;
    QAction *m_exportSpreadsheet;
    ChartReference *m_reference = nullptr;
    QAction *m_commandsSeparator = nullptr;
    std::optional<quint64> m_answer;
    int m_position = 0;
    bool m_inDoubt = false;
};

}
