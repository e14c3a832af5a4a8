/*
 * Creates a folder under a name not yet taken and builds the text of an archive's index. Both are
 * independent of each other and keep no state. The column names come from one function, so that a
 * reader can compare a header with what is written here.
 */
#include "files/archivefolder.h"

#include "files/csv.h"
#include "protocol/directory.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace files {

NewFolder makeNewFolder(const QString &parent, const QString &name)
{
    const QDir dir(parent);
    for (int suffix = 1;; ++suffix) {
        const QString path = dir.absoluteFilePath(suffix == 1 ? name : name + u'-' + QString::number(suffix));
        // Unlike QDir::mkdir, this says why it failed. mkdir refuses any name that
        // is taken, by a dangling link too, so it never takes over what is there.
        std::error_code error;
        if (std::filesystem::create_directory(QFileInfo(path).filesystemFilePath(), error))
            return {path, {}};
        // A taken name comes back either as file_exists or, for an existing directory, as false
        // without an error. Both go on to the next suffix; any other error would repeat for each
        // name, so it ends the search.
        if (error && error != std::errc::file_exists)
            return {{}, QString::fromLocal8Bit(error.message())};
    }
}

QStringList archiveIndexColumns()
{
    return {QStringLiteral("position"), QStringLiteral("name"), QStringLiteral("record_file"),
            QStringLiteral("csv_file"), QStringLiteral("picture_file")};
}

QByteArray archiveIndex(const QList<ArchiveEntry> &entries)
{
    QString text = archiveIndexColumns().join(u',') + u'\n';
    for (const ArchiveEntry &e : entries) {
        // The order must match archiveIndexColumns(), since a row carries no names of its own.
        const QStringList fields{protocol::directoryEntryText(e.position), e.name, e.recordFile, e.csvFile,
                                 e.pictureFile};
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        text += quoted.join(u',') + u'\n';
    }
    return text.toUtf8();
}

}
