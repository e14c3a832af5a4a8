/*
 * Asks for files and folders through Qt's dialogs and remembers the folder used last. The dialogs
 * do not record a choice themselves: the caller passes the folder to setLastFolder(), and
 * startFolder() gives it back for the next dialog. The member holds this run's folder, and the
 * settings are read only while it is empty.
 */
#include "windows/filedialogs.h"

#include "windows/busycursor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace windows {

namespace {
constexpr char lastFolderKey[] = "lastFolder";
}

QString FileDialogs::lastFolder() const
{
    // This run's choice stands even where the settings could not keep it.
    QString folder = m_lastFolder;
    if (folder.isEmpty() && m_acrossRuns)
        folder = QSettings().value(lastFolderKey).toString();
    if (folder.isEmpty())
        return folder;
    // A folder since removed, or now a file: the nearest folder above it that is still there.
    QFileInfo info(folder);
    // With only /data left of /data/a/b, this steps through /data/a to /data. A root is its own
    // parent, which ends the loop with an empty result when even that is gone.
    while (!info.isDir()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return {};
        info.setFile(parent);
    }
    return info.absoluteFilePath();
}

QString FileDialogs::startFolder(const QString &fallback) const
{
    const QString last = lastFolder();
    return last.isEmpty() ? fallback : last;
}

void FileDialogs::setLastFolder(const QString &folder)
{
    m_lastFolder = folder;
    if (m_acrossRuns)
        QSettings().setValue(lastFolderKey, folder);
}

QString QtFileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                    const QString &filters)
{
    // "SVG picture (*.svg)" gives "svg".
    const auto suffixOf = [](const QString &filter) {
        // Takes the first extension only: "(*.png *.jpg)" gives "png".
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        return pattern.match(filter).captured(1);
    };
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    const QFileInfo suggested(suggestedPath);
    // Preselects the filter that fits the suggested name, whatever its case; without a match the
    // dialog's own selection stays.
    for (const QString &filter : dialog.nameFilters()) {
        if (suffixOf(filter).compare(suggested.suffix(), Qt::CaseInsensitive) == 0)
            dialog.selectNameFilter(filter);
    }
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    // The default suffix must follow the filter, or a name typed after switching from SVG to PNG
    // would still get "svg".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    if (whileAsking([&dialog] { return dialog.exec(); }) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtFileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filters)
{
    return whileAsking([&] { return QFileDialog::getOpenFileName(parent, caption, folder, filters); });
}

QString QtFileDialogs::existingFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return whileAsking([&] { return QFileDialog::getExistingDirectory(parent, caption, folder); });
}

}
