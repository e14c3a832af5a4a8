#pragma once

#include "files/names.h"
#include "files/reference.h"
#include "protocol/limits.h"
#include "protocol/views.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace files {

// One position of an archive folder, read back from its record file.
struct ArchivedPosition
{
    // The record file, as a path inside the folder.
    QString recordPath;
    // Its time of download is the file's own, or the file's modification time
    // for a version 1 file, which keeps none.
    protocol::RecordView view;
    // A SAT record's marker as the SAT window shows it when it reads the
    // archive's positions in turn, from a new window on, as "Save All
    // Positions..." drew its picture; none for TV.
    std::optional<protocol::MarkerReading> marker = std::nullopt;

    int position() const;
    protocol::Mode mode() const;
    // The record's name for SAT, its caption for TV, as index.csv gives them.
    QString name() const;
    QDateTime downloaded() const;
    protocol::ReferenceTrace reference() const;
};

// An archive folder as "Save All Positions..." writes it, read without writing
// anything into it.
struct OpenedArchive
{
    QString folder;
    protocol::Mode mode = protocol::Mode::Sat;
    // In the order of index.csv, or of the record files' names when there is no index.
    QList<ArchivedPosition> positions;
    // "Cannot open <file>: <reason>" for each thing in the folder that could
    // not be read or does not belong, each once; the first thousand of them.
    QStringList problems;
    // How many more there are.
    qsizetype unlistedProblems = 0;
    // "Cannot open archive <folder>: <reason>" when nothing at all can be
    // read; then there are no positions.
    QString refusal;

    // The first and the last time of download.
    std::pair<QDateTime, QDateTime> downloadSpan() const;
    // The position of that number, or null.
    const ArchivedPosition *find(int position) const;
};

// Reads index.csv and the record files it names, each file once. Without a
// readable index the folder's record files (".qcrec") are taken in the order
// of their names; so is the one of a row's position where the row's file name
// is not UTF-8. The archive's mode is the one its index's file names give
// ("SAT-05-….qcrec"), else that of its first record; a record of the other
// mode, of another position than its row says, or that does not open is a
// problem, as is a row that cannot be read or whose name is no plain file
// name of the folder. Each SAT position has its marker. Reads in a thread of
// its own, as jobs::runOffThread().
OpenedArchive readArchive(const QString &folder);

// An earlier archive of the same mode that the positions of an archive are
// compared with: each position takes the earlier one's of the same number as
// its reference.
struct ArchiveComparison
{
    QString folder;
    // One for each position of the archive compared, in its order; none where
    // the earlier archive does not have the position.
    QList<std::optional<protocol::ReferenceTrace>> references;
};

// The archives must be of the same mode.
ArchiveComparison compareArchives(const OpenedArchive &archive, const OpenedArchive &earlier);

// The point that stands for a record in a table, whatever came before it:
// for SAT the point nearest the record's marker, of all its points; for TV,
// which has no marker, the highest level's, the first of equal highs.
struct ReadingPoint
{
    double frequency = 0;
    double level = 0;
    // Among the record's points of that frequency (protocol::occurrence).
    qsizetype occurrence = 0;
};
ReadingPoint readingPoint(const ArchivedPosition &position);

// A position judged against the limits of its mode as the SAT and TV windows
// judge it: a SAT record at the marker the archive read for it, a TV record at
// its peak; none without limits.
std::optional<protocol::Judgement> judgement(const ArchivedPosition &position,
                                             const std::optional<protocol::Limits> &limits);

}
