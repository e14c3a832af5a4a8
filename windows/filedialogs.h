#pragma once

#include <QString>

class QWidget;

namespace windows {

// The file dialogs of the program; tests put their own in. The windows that
// share one also share the folder used last.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    // The folder of the file or folder chosen last in any of these dialogs,
    // where every dialog starts; empty until one has been chosen. A folder
    // that is gone, or is now a file, gives the nearest folder above it.
    QString lastFolder() const;
    // Where a dialog starts: the folder used last, else `fallback`.
    QString startFolder(const QString &fallback) const;
    void setLastFolder(const QString &folder);
    // From now on the folder is kept in the application's settings as well, so
    // that the next run starts where this one left off.
    void keepLastFolderAcrossRuns() { m_acrossRuns = true; }

    // An empty result means the user cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                 const QString &filters)
        = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filters)
        = 0;
    virtual QString existingFolder(QWidget *parent, const QString &caption, const QString &folder) = 0;

private:
    QString m_lastFolder;
    bool m_acrossRuns = false;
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
};

}
