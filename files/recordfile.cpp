/*
 * Turns a downloaded record into the bytes of a record file and back. Writing joins a text line
 * and the untouched response and hands them to writeWhole. Reading goes through readFileAtMost,
 * which bounds the size, then parse, which checks the line field by field and test-decodes the
 * response, and readRecordFile, which fills in a time the file lacks. Failures travel as text in
 * the result, which cannotOpenText can put into a sentence.
 */
#include "files/recordfile.h"

#include "files/safewrite.h"
#include "protocol/directory.h"
#include "protocol/record.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cctype>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

constexpr char Magic[] = "QuorvanColor";
// Version 2 added the time of the download.
constexpr int Version = 2;

// The time of download with the offset it was taken in, ISO 8601, as readers of the file expect it.
QString isoTime(const QDateTime &time)
{
    // A local time's ISO text carries no offset, so the time is first converted to a fixed one:
    // 11:30 local at 3600 seconds ends in "+01:00".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

}

bool isPositionText(QStringView field)
{
    // The size test comes first and keeps both indexes in range. "05" passes, "5" and "005" do
    // not.
    return field.size() == 2 && field[0] >= u'0' && field[0] <= u'9' && field[1] >= u'0' && field[1] <= u'9';
}

QString quoted(QStringView field)
{
    constexpr qsizetype Shown = 32;
    QString text = field.left(Shown).toString();
    for (QChar &c : text) {
        // The range kept is 0x20 to 0x7e, so a tab, a line feed and an umlaut each become '?'.
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            c = u'?';
    }
    // Tests the whole field, not the shortened text: 32 characters stand alone, 33 end in "...".
    if (field.size() > Shown)
        text += QStringLiteral("...");
    return u'"' + text + u'"';
}

namespace {

// Only tells whether the decoder accepts the response; the decoded values are dropped, and
// recordView decodes again.
bool decodes(protocol::Mode mode, QByteArrayView response)
{
    return mode == protocol::Mode::Sat ? protocol::decodeSatRecord(response).has_value()
                                       : protocol::decodeTvRecord(response).has_value();
}

// Checks run from the general to the particular, so the reason names the first thing wrong:
// format, version, field count, mode, position, time, then the response.
RecordFileResult parse(const QByteArray &bytes)
{
    const QString notRecordFile = QStringLiteral("not a record file");
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return notRecordFile;
    QByteArray firstLine = bytes.left(lineEnd);
    // A file that went through an editor or a Windows copy may end its lines with CR LF.
    if (firstLine.endsWith('\r'))
        firstLine.chop(1);
    const QList<QByteArray> fields = firstLine.split(' ');
    // The count is tested before the fields are indexed; it guards fields[2] below as well.
    if (fields.size() < 3 || fields[0] != Magic || fields[1] != "record")
        return notRecordFile;
    bool isNumber = false;
    const int version = fields[2].toInt(&isNumber);
    if (!isNumber)
        return notRecordFile;
    // A later version may lay out the rest of its line differently.
    if (version != 1 && version != Version)
        return QStringLiteral("version %1 is not supported").arg(version);
    // Both counts include the three leading words: "QuorvanColor record 1 SAT 05" has 5 fields,
    // and version 2 adds the time as the sixth. split keeps empty fields, so a doubled space
    // changes the count and is refused.
    if (fields.size() != (version == 1 ? 5 : 6))
        return QStringLiteral("the first line is malformed");

    SavedRecord record;
    if (fields[3] == protocol::modeWord(protocol::Mode::Sat).toLatin1())
        record.mode = protocol::Mode::Sat;
    else if (fields[3] == protocol::modeWord(protocol::Mode::Tv).toLatin1())
        record.mode = protocol::Mode::Tv;
    else
        return QStringLiteral("unknown mode %1").arg(quoted(QString::fromLatin1(fields[3])));
    if (!isPositionText(QString::fromLatin1(fields[4])))
        return QStringLiteral("bad memory position %1").arg(quoted(QString::fromLatin1(fields[4])));
    // Cannot fail after isPositionText, and base 10 reads "08" as 8 despite its leading zero.
    record.position = fields[4].toInt();
    if (version >= 2) {
        record.downloaded = QDateTime::fromString(QString::fromLatin1(fields[5]), Qt::ISODate);
        if (!record.downloaded.isValid())
            return QStringLiteral("bad time of download %1").arg(quoted(QString::fromLatin1(fields[5])));
    }

    // Only the first line feed separates; the response is binary, and any further ones belong to
    // it.
    record.response = bytes.mid(lineEnd + 1);
    // Tested before decoding so that a file cut short gets a reason of its own.
    if (record.response.size() < protocol::RecordLength)
        return QStringLiteral("the record is truncated");
    if (!decodes(record.mode, record.response))
        return QStringLiteral("the record does not decode");
    return record;
}

}

QByteArray recordFileBytes(protocol::Mode mode, int position, QByteArrayView response, const QDateTime &downloaded)
{
    Q_ASSERT(position >= 0 && position <= 99 && downloaded.isValid());
    const QString line
        = QStringLiteral("%1 record %2 %3 %4 %5\n")
              .arg(QLatin1String(Magic))
              .arg(Version)
              .arg(protocol::modeWord(mode), protocol::directoryEntryText(position), isoTime(downloaded));
    return line.toLatin1() + response.toByteArray();
}

std::optional<QString> writeRecordFile(const QString &path, protocol::Mode mode, int position, QByteArrayView response,
                                       const QDateTime &downloaded)
{
    return writeWhole(path, recordFileBytes(mode, position, response, downloaded));
}

std::variant<QByteArray, QString> readFileAtMost(const QString &path, qint64 maxBytes, const QString &tooLarge)
{
    const QString notAFile = QStringLiteral("not a file");
    QFile file;
#ifdef Q_OS_UNIX
    // Without blocking, since opening a pipe waits for a writer; and fstat
    // checks what was opened, not what the name pointed to a moment before.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    struct stat status;
    const bool known = ::fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
        // The reason is taken before the descriptor is closed, since close may change errno.
        const QString reason = known ? notAFile : qt_error_string(errno);
        ::close(fd);
        return reason;
    }
    // Once open succeeds the file owns the descriptor and closes it on every later return; until
    // then it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
#else
    // A directory is no record.
    if (QFileInfo(path).isDir())
        return notAFile;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
#endif
    // A file of exactly maxBytes is still read.
    if (file.size() > maxBytes)
        return tooLarge;
    // Bounded all the same, should the file have grown since.
    QByteArray bytes = file.read(maxBytes);
    // A failed read and an empty file both give no bytes; only the error tells them apart.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return bytes;
}

RecordFileResult readRecordFile(const QString &path)
{
    const std::variant<QByteArray, QString> bytes
        = readFileAtMost(path, MaxRecordFileBytes, QStringLiteral("larger than 1 MB"));
    if (const QString *reason = std::get_if<QString>(&bytes))
        return *reason;
    // parse sees bytes and not the path, so the fallback to the file's own time has to happen
    // here. It refuses a version 2 line with a bad time, so an invalid time below can only mean
    // version 1.
    RecordFileResult result = parse(std::get<QByteArray>(bytes));
    // A version 1 file keeps no time of its own; it was written when the record was downloaded.
    if (SavedRecord *saved = std::get_if<SavedRecord>(&result); saved && !saved->downloaded.isValid())
        saved->downloaded = QFileInfo(path).lastModified();
    return result;
}

std::optional<protocol::RecordView> recordView(const SavedRecord &saved)
{
    if (saved.mode == protocol::Mode::Sat) {
        if (std::optional<protocol::SatView> view = protocol::satView(saved.position, saved.response, saved.downloaded))
            return std::move(*view);
    } else if (std::optional<protocol::TvView> view
               = protocol::tvView(saved.position, saved.response, saved.downloaded)) {
        return std::move(*view);
    }
    // Reached from either mode when its view could not be made.
    return std::nullopt;
}

QString otherModeReason(protocol::Mode found, protocol::Mode wanted)
{
    return QStringLiteral("a %1 record, not a %2 record").arg(protocol::modeWord(found), protocol::modeWord(wanted));
}

QString cannotOpenText(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open %1: %2").arg(path, reason);
}

}
