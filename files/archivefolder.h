#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace files {

struct NewFolder
{
    // Empty when no folder could be made.
    QString path;
    // Why not, as the system says it: "No such file or directory".
    QString reason;
};

// Makes a new folder `name` inside `parent`. When anything of that name is
// there already, "name-2", "name-3" and so on are tried, so nothing that
// exists is touched.
NewFolder makeNewFolder(const QString &parent, const QString &name);

// One saved position of an archive and the names of its files.
struct ArchiveEntry
{
    int position = 0;
    // The record's name for SAT, its caption for TV.
    QString name;
    QString recordFile;
    QString csvFile;
    QString pictureFile;
};

// position, name, record_file, csv_file, picture_file
QStringList archiveIndexColumns();

// The archive's index.csv: the header of archiveIndexColumns(), then one row per entry; UTF-8, fields quoted where a
// comma, a quote or a line break in them would break the row.
QByteArray archiveIndex(const QList<ArchiveEntry> &entries);

}
