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

    // Empty until a file has been chosen, for as long as the program runs.
    QString lastFolder() const { return m_lastFolder; }
    void setLastFolder(const QString &folder) { m_lastFolder = folder; }

    // An empty result means the user cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                 const QString &filters)
        = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filters)
        = 0;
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

}
