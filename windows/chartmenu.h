#pragma once

#include "serial/messagesink.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;
namespace chart {
class Tsp_XYPlot;
}

namespace windows {

class FileDialogs;

// What a chart window offers beyond its menu bar: the chart's context menu
// with "Copy", "Save Picture As..." and "Export Data As CSV...", the last two
// also on Ctrl+S and Ctrl+E anywhere in the window.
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
    // What "Export Data As CSV..." writes; none disables it.
    void setCsv(std::function<QByteArray()> csv);

signals:
    // "Copy" was chosen: the window copies as its menu bar's Copy does.
    void copyRequested();

private:
    void savePicture();
    void exportCsv();
    // The path the user chose, or empty; its folder is the one suggested next time.
    QString askPath(const QString &caption, const QString &extension, const QString &filters);
    // A failure shows "Cannot save <path>: <reason>".
    void write(const QString &path, const QByteArray &bytes);

    QWidget *m_window;
    chart::Tsp_XYPlot *m_chart;
    serial::MessageSink &m_messages;
    FileDialogs *m_dialogs;
    QString m_baseName;
    std::function<QByteArray()> m_csv;
    QMenu *m_menu;
    QAction *m_exportCsv;
};

}
