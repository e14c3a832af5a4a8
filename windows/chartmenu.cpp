#include "windows/chartmenu.h"

#include "chart/xyplot.h"
#include "files/names.h"
#include "files/safewrite.h"
#include "windows/filedialogs.h"
#include "windows/pictures.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace windows {

namespace {
void cannotSave(serial::MessageSink &messages, const QString &path, const QString &reason)
{
    messages.message(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason));
}
}

ChartMenu::ChartMenu(QWidget *window, chart::Tsp_XYPlot *chart, serial::MessageSink &messages, const QString &baseName)
    : QObject(window)
    , m_window(window)
    , m_chart(chart)
    , m_messages(messages)
    , m_dialogs(&QtFileDialogs::instance())
    , m_baseName(baseName)
    , m_menu(new QMenu(window))
{
    QAction *copy = m_menu->addAction(QStringLiteral("Copy"));
    QAction *savePicture = m_menu->addAction(QStringLiteral("Save Picture As..."));
    savePicture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_exportCsv = m_menu->addAction(QStringLiteral("Export Data As CSV..."));
    m_exportCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_exportCsv->setEnabled(false);
    // Actions of the window too, so that their shortcuts work wherever its focus is.
    window->addAction(savePicture);
    window->addAction(m_exportCsv);

    connect(copy, &QAction::triggered, this, &ChartMenu::copyRequested);
    connect(savePicture, &QAction::triggered, this, &ChartMenu::savePicture);
    connect(m_exportCsv, &QAction::triggered, this, &ChartMenu::exportCsv);
    connect(chart, &chart::Tsp_XYPlot::contextMenuRequested, m_menu, [this](const QPoint &at) { m_menu->popup(at); });
}

void ChartMenu::setCsv(std::function<QByteArray()> csv)
{
    m_csv = std::move(csv);
    m_exportCsv->setEnabled(bool(m_csv));
}

void ChartMenu::savePicture()
{
    const QString path = askPath(QStringLiteral("Save Picture As"), QStringLiteral("svg"),
                                 QStringLiteral("SVG picture (*.svg);;PNG image (*.png);;PDF document (*.pdf)"));
    if (path.isEmpty())
        return;
    const QByteArray picture = chartPicture(*m_chart, files::formatOf(path), m_chart->devicePixelRatioF());
    // A window too narrow for the chart leaves it no area.
    if (picture.isEmpty())
        cannotSave(m_messages, path, QStringLiteral("The chart has no area to draw."));
    else
        write(path, picture);
}

void ChartMenu::exportCsv()
{
    if (!m_csv)
        return;
    const QString path
        = askPath(QStringLiteral("Export Data As CSV"), QStringLiteral("csv"), QStringLiteral("CSV file (*.csv)"));
    if (!path.isEmpty())
        write(path, m_csv());
}

QString ChartMenu::askPath(const QString &caption, const QString &extension, const QString &filters)
{
    const QString name = m_baseName + u'.' + extension;
    const QString folder = m_dialogs->lastFolder();
    QString path
        = m_dialogs->saveFileName(m_window, caption, folder.isEmpty() ? name : QDir(folder).filePath(name), filters);
    if (!path.isEmpty())
        m_dialogs->setLastFolder(QFileInfo(path).absolutePath());
    return path;
}

void ChartMenu::write(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<QString> reason = files::writeWhole(path, bytes))
        cannotSave(m_messages, path, *reason);
}

}
