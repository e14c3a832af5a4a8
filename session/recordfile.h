#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace session {

// A record file (".qcrec") is one line "QuorvanColor record 1 SAT 05" naming
// the format, its version, the mode and the memory position, then the
// response exactly as the instrument sent it, so that it decodes again with
// the same decoders.

// Only the two modes that hold records; a file cannot be in neither.
enum class RecordMode { Sat, Tv };

struct SavedRecord
{
    RecordMode mode = RecordMode::Sat;
    int position = 0;
    QByteArray response;
};

// The record, or why the file cannot be opened, for "Cannot open <file>: <reason>".
using RecordFileResult = std::variant<SavedRecord, QString>;

// The largest file the reader opens: 1 MB, taken as 1024 × 1024 bytes.
inline constexpr qint64 MaxRecordFileBytes = 1024 * 1024;

// The position must be 0 to 99.
QByteArray recordFileBytes(RecordMode mode, int position, QByteArrayView response);

// Through files::writeWhole: nothing when written, else why not, and the file is as it was.
std::optional<QString> writeRecordFile(const QString &path, RecordMode mode, int position,
                                       QByteArrayView response);

// Refuses a file larger than MaxRecordFileBytes before reading any of it, and
// a response that the mode's decoder does not take.
RecordFileResult readRecordFile(const QString &path);

// "Cannot open <file>: <reason>", with the path as the caller gave it, so the
// user sees the file they chose.
QString cannotOpenText(const QString &path, const QString &reason);

}
