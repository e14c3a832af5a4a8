/*
 * Stores one instrument response behind a single text header line and reads it back. Writing
 * builds all the bytes in memory and hands them to files::writeWhole. Reading checks the kind and
 * size of the file, then the header field by field, and last runs the mode's decoder, so a record
 * is returned only if it decodes. A refusal is returned as a short reason, which cannotOpenText()
 * can put behind the path.
 */
#include "session/recordfile.h"

#include "files/safewrite.h"
#include "protocol/record.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cctype>

namespace session {

namespace {

constexpr char Magic[] = "QuorvanColor";
constexpr int Version = 1;

QByteArray modeWord(RecordMode mode)
{
    return mode == RecordMode::Sat ? QByteArrayLiteral("SAT") : QByteArrayLiteral("TV");
}

bool isPosition(const QByteArray &field)
{
    // The casts are needed because isdigit is undefined for negative values, which a char above
    // 0x7F can have. "05" passes, "5" and "+5" do not.
    return field.size() == 2 && std::isdigit(uchar(field[0])) && std::isdigit(uchar(field[1]));
}

bool decodes(RecordMode mode, QByteArrayView response)
{
    return mode == RecordMode::Sat ? protocol::decodeSatRecord(response).has_value()
                                   : protocol::decodeTvRecord(response).has_value();
}

RecordFileResult parse(const QByteArray &bytes)
{
    const QString notRecordFile = QStringLiteral("not a record file");
    // Only the first line feed ends the header; later ones belong to the response and are kept.
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return notRecordFile;
    const QList<QByteArray> fields = bytes.left(lineEnd).split(' ');
    // The size test must come first, since fields[0] to fields[2] are read from here on. split()
    // keeps empty fields, so a doubled space is not forgiven.
    if (fields.size() < 3 || fields[0] != Magic || fields[1] != "record")
        return notRecordFile;
    bool isNumber = false;
    const int version = fields[2].toInt(&isNumber);
    if (!isNumber)
        return notRecordFile;
    // A later version may lay out the rest of its line differently.
    if (version != Version)
        return QStringLiteral("version %1 is not supported").arg(version);
    if (fields.size() != 5)
        return QStringLiteral("the first line is malformed");

    SavedRecord record;
    if (fields[3] == modeWord(RecordMode::Sat))
        record.mode = RecordMode::Sat;
    else if (fields[3] == modeWord(RecordMode::Tv))
        record.mode = RecordMode::Tv;
    else
        return QStringLiteral("unknown mode \"%1\"").arg(QString::fromLatin1(fields[3]));
    // A header that ends in "\r\n" is refused here, because the field is then "05\r", three
    // characters long.
    if (!isPosition(fields[4]))
        return QStringLiteral("bad memory position \"%1\"").arg(QString::fromLatin1(fields[4]));
    record.position = fields[4].toInt();

    record.response = bytes.mid(lineEnd + 1);
    // Only a short response is refused here; whether extra bytes are acceptable is left to the
    // decoder.
    if (record.response.size() < protocol::RecordLength)
        return QStringLiteral("the record is truncated");
    if (!decodes(record.mode, record.response))
        return QStringLiteral("the record does not decode");
    return record;
}

}

QByteArray recordFileBytes(RecordMode mode, int position, QByteArrayView response)
{
    Q_ASSERT(position >= 0 && position <= 99);
    // Padding turns 5 into "05", as parse() takes exactly two digits. With 100 the field would
    // have three, and the file could not be read back.
    QByteArray bytes = QByteArray(Magic) + " record " + QByteArray::number(Version) + ' ' + modeWord(mode) + ' '
            + QByteArray::number(position).rightJustified(2, '0') + '\n';
    bytes += response;
    return bytes;
}

std::optional<QString> writeRecordFile(const QString &path, RecordMode mode, int position,
                                       QByteArrayView response)
{
    return files::writeWhole(path, recordFileBytes(mode, position, response));
}

RecordFileResult readRecordFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    // A directory, a pipe or a device is no record, and opening a pipe could wait forever.
    if (!info.isFile())
        return QStringLiteral("not a file");
    // A file of exactly 1048576 bytes still passes.
    if (info.size() > MaxRecordFileBytes)
        return QStringLiteral("larger than 1 MB");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // Bounded all the same, should the file have grown since.
    return parse(file.read(MaxRecordFileBytes));
}

QString cannotOpenText(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open %1: %2").arg(path, reason);
}

}
