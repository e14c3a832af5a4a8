#include "session/archive.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace session {

namespace {

// A dangling link counts as taken as well: a folder made there would land elsewhere.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString csvField(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + text + u'"';
}

}

QString archiveFolderName(RecordMode mode, const QDateTime &localTime)
{
    return (mode == RecordMode::Sat ? QStringLiteral("SAT-") : QStringLiteral("TV-"))
            + localTime.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

QString makeNewFolder(const QString &parent, const QString &name)
{
    const QDir dir(parent);
    if (!dir.exists())
        return {};
    for (int suffix = 1;; ++suffix) {
        const QString candidate = suffix == 1 ? name : name + u'-' + QString::number(suffix);
        const QString path = dir.absoluteFilePath(candidate);
        if (taken(path))
            continue;
        // mkdir refuses a name that appeared in the meantime, so it never takes over a folder.
        if (dir.mkdir(candidate))
            return path;
        if (!taken(path))
            return {};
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
