#pragma once

#include "session/instrumentsession.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QWidget;
class Tsp_XYPlot;

// What the chart windows and the archive write: pictures, data as CSV, and
// the names they suggest for them.
namespace chartfiles {

enum class PictureFormat { Svg, Png, Pdf };

// File names from the record, with characters unsafe in a file name replaced:
// "SAT-05-HOTBIRD", "SAT-05-HOTBIRD_13E", "TV-03" (no extension).
QString baseName(const session::SatView &view);
QString baseName(const session::TvView &view);

// UTF-8 text with "." as the decimal separator in every locale: the record's
// settings as lines starting with "# ", the header frequency_mhz,level_dbuv,
// then one row per point in the record's order with the values the chart draws.
QByteArray csv(const session::SatView &view);
QByteArray csv(const session::TvView &view);

// The chart as the screen shows it; a PNG at the device pixel ratio. Empty for
// a chart without area.
QByteArray picture(const Tsp_XYPlot &chart, PictureFormat format, qreal devicePixelRatio);
// The format an extension names (".svg", ".png", ".pdf"; any case); SVG otherwise.
PictureFormat formatOf(const QString &path);

}

// The file dialogs of the program; tests put their own in. The windows that
// share one also share the folder used last.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    // Empty until a file has been chosen, for as long as the program runs.
    QString lastFolder() const { return m_lastFolder; }
    void setLastFolder(const QString &folder) { m_lastFolder = folder; }

    // An empty result means the user cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                 const QString &filters) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filters) = 0;
    virtual QString existingFolder(QWidget *parent, const QString &caption, const QString &folder) = 0;

private:
    QString m_lastFolder;
};

// Qt's own dialogs. A name typed without an extension in the save dialog gets
// the one of the filter chosen.
class QtFileDialogs : public FileDialogs
{
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                         const QString &filters) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filters) override;
    QString existingFolder(QWidget *parent, const QString &caption, const QString &folder) override;

    static QtFileDialogs &instance();
};
