#pragma once

#include "files/archivefolder.h"
#include "files/recorddata.h"

#include <QList>
#include <QString>

#include <optional>

namespace files {

// Workbooks (.xlsx) that a spreadsheet opens with numbers as numbers in
// every language. Both go through writeWhole: nothing when written, else why
// not, and a file that was there keeps its old content. While a workbook is
// built, in a thread of its own, they run the caller's event loop without
// user input: timers and painting go on, clicks and keys wait.

// One sheet named after the record's files: its settings as labelled rows,
// a blank row, the header row of the CSV's columns and one row of numbers per
// point (the reference's cell empty outside its range), and beside them a
// scatter chart of the trace and the reference over those cells; an
// overlay's chart has each of its traces in its colour.
std::optional<QString> writeWorkbook(const QString &path, const RecordData &record);

// An archive's workbook: the sheet "index" with the columns of index.csv and
// a row per entry, then the sheet of each entry's record; records[i] is
// entries[i]'s.
std::optional<QString> writeArchiveWorkbook(const QString &path, const QList<ArchiveEntry> &entries,
                                            const QList<RecordData> &records);

}
