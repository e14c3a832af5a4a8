/*
 * Names and creates the folder of a record archive and builds the text of its index. The functions
 * share no state, and only the folder creation touches the disk. The index is built as a string
 * with one line per entry, in the order given, and returned as UTF-8.
 */
#include "session/archive.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace session {

namespace {

QString csvField(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b"; the other
    // order would double the enclosing quotes too.
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + text + u'"';
}

}

QString archiveFolderName(RecordMode mode, const QDateTime &localTime)
{
    return (mode == RecordMode::Sat ? QStringLiteral("SAT-") : QStringLiteral("TV-"))
            + localTime.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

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
        // False without an error means the directory already exists, so the loop tries the next
        // name: x, x-2, x-3. An error other than a taken name ends the loop, as a new suffix would
        // not cure it.
        if (error && error != std::errc::file_exists)
            return {{}, QString::fromLocal8Bit(error.message())};
    }
}

QByteArray archiveIndex(const QList<ArchiveEntry> &entries)
{
    QString text = QStringLiteral("position,name,record_file,csv_file,picture_file\n");
    for (const ArchiveEntry &e : entries) {
        const QStringList fields{QString::asprintf("%02d", e.position), e.name, e.recordFile, e.csvFile,
                                 e.pictureFile};
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        text += quoted.join(u',') + u'\n';
    }
    return text.toUtf8();
}

}
