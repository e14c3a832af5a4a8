#pragma once

#include "files/names.h"
#include "protocol/views.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace files {

// A record file (".qcrec") is one line
// "QuorvanColor record 2 SAT 05 2026-12-24T11:30:00+01:00" naming the format,
// its version, the mode, the memory position and the time of the download
// with its offset from UTC, then the response exactly as the instrument sent
// it, so that it decodes again with the same decoders. Version 1 files, whose
// line ends after the position, are read as well.

struct SavedRecord
{
    protocol::Mode mode = protocol::Mode::Sat;
    int position = 0;
    QByteArray response;
    // The file's modification time for a version 1 file, which does not keep it.
    QDateTime downloaded;
};

// The record, or why the file cannot be opened, for "Cannot open <file>: <reason>".
using RecordFileResult = std::variant<SavedRecord, QString>;

// The largest file the reader opens: 1 MB, taken as 1024 × 1024 bytes.
inline constexpr qint64 MaxRecordFileBytes = 1024 * 1024;

// The position must be 0 to 99, the time valid.
QByteArray recordFileBytes(protocol::Mode mode, int position, QByteArrayView response, const QDateTime &downloaded);

// Through writeWhole: nothing when written, else why not, and the file is as it was.
std::optional<QString> writeRecordFile(const QString &path, protocol::Mode mode, int position, QByteArrayView response,
                                       const QDateTime &downloaded);

// Refuses a file larger than MaxRecordFileBytes before reading any of it, and
// a response that the mode's decoder does not take.
RecordFileResult readRecordFile(const QString &path);

// The view of a saved record in its mode; empty when its response does not
// decode, which a record that readRecordFile gave always does.
std::optional<protocol::RecordView> recordView(const SavedRecord &saved);

// The bytes of a plain file of at most maxBytes, or why not: the system's
// reason, "not a file" for a folder, a pipe or a device (without waiting for
// it), or `tooLarge`.
std::variant<QByteArray, QString> readFileAtMost(const QString &path, qint64 maxBytes, const QString &tooLarge);

// A memory position as files write it: two ASCII digits.
bool isPositionText(QStringView field);

// A field as a reason quotes it: in double quotes, its first 32 characters, each
// that does not print as '?', so that a box stays short and readable whatever
// the file holds.
QString quoted(QStringView field);

// Why a record of one mode cannot stand where one of another is wanted: "a TV record, not a SAT record".
QString otherModeReason(protocol::Mode found, protocol::Mode wanted);

// "Cannot open <file>: <reason>", with the path as the caller gave it, so the
// user sees the file they chose.
QString cannotOpenText(const QString &path, const QString &reason);

}
