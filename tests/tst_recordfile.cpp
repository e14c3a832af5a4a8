/*
 * Checks that a record saved to disk comes back as it was, and that files which cannot be records
 * are refused with an exact reason. A file is one text line with the version, mode, two-digit
 * position and, in version 2, the time of download, followed by the raw response bytes. The data
 * functions supply rows of bytes or names, the tests put them in a temporary directory of their
 * own, and the reader's answer is either a saved record or a reason as text. Responses come from
 * the simulated memories, so no device is needed, and the tests share no files and can run in any
 * order.
 */
#include "files/recordfile.h"
#include "protocol/record.h"
#include "sim/memory.h"
#include "support/systemreasons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using protocol::Mode;

// Lets the data tables carry a Mode through addColumn and QFETCH, which work on metatypes. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(protocol::Mode)

namespace {

// Memory 5 goes with the "SAT 05" in the first lines below. The caption expected in
// recordView_data depends on both the record and the position.
QByteArray satResponse()
{
    return sim::defaultSatMemory().record(5);
}

QByteArray tvResponse()
{
    return sim::defaultTvMemory().record(3);
}

// Writes the bytes unchanged under one fixed name, so a second call in the same directory replaces
// the first file. The QFile closes on return, which flushes the data before a reader opens the
// path. A failure ends the program through qFatal, because QVERIFY expands to a bare return and
// does not fit a function that returns a value.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    QString path = dir.filePath(QStringLiteral("record.qcrec"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Folds both outcomes into one string, so that a table can expect success as "(opened)" beside the
// reasons for refusal. It also serves as the failure message where a saved record was expected.
QString reasonOf(const files::RecordFileResult &result)
{
    const QString *reason = std::get_if<QString>(&result);
    return reason ? *reason : QStringLiteral("(opened)");
}

} // namespace

class TestRecordFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests. whatTheNameLeadsTo compares system reasons word for word,
    // such as "Not a directory", and these would not match in another language.
    void initTestCase() { systemReasonsInEnglish(); }
    void roundTrip_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QDateTime>("downloaded");
        QTest::addColumn<QByteArray>("firstLine");
        // The two times cover both ways an offset is written: 3600 seconds east gives "+01:00",
        // and UTC gives "Z". The second one also shows that hours, minutes and seconds are padded,
        // as 8:05:09 becomes "08:05:09".
        const QDateTime winter(QDate(2026, 12, 24), QTime(11, 30), QTimeZone(3600));
        const QDateTime utc(QDate(2026, 7, 1), QTime(8, 5, 9), QTimeZone::utc());
        QTest::newRow("SAT") << Mode::Sat << 5 << satResponse() << winter
                             << QByteArray("QuorvanColor record 2 SAT 05 2026-12-24T11:30:00+01:00\n");
        QTest::newRow("TV, in UTC") << Mode::Tv << 3 << tvResponse() << utc
                                    << QByteArray("QuorvanColor record 2 TV 03 2026-07-01T08:05:09Z\n");
    }

    void roundTrip()
    {
        QFETCH(Mode, mode);
        QFETCH(int, position);
        QFETCH(QByteArray, response);
        QFETCH(QDateTime, downloaded);
        QFETCH(QByteArray, firstLine);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.qcrec"));
        const std::optional<QString> error = files::writeRecordFile(path, mode, position, response, downloaded);
        QVERIFY2(!error, qPrintable(error.value_or(QString())));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares the whole file, so neither a changed line end nor a byte after the response
        // gets through. The file is opened without the Text flag, which would hide a CR LF on
        // Windows.
        QCOMPARE(file.readAll(), firstLine + response);

        const files::RecordFileResult result = files::readRecordFile(path);
        const auto *saved = std::get_if<files::SavedRecord>(&result);
        QVERIFY2(saved, qPrintable(reasonOf(result)));
        QCOMPARE(saved->mode, mode);
        QCOMPARE(saved->position, position);
        QCOMPARE(saved->response, response);
        QCOMPARE(saved->downloaded, downloaded);
        // Comparing two QDateTime values compares instants, so 11:30+01:00 would equal 10:30Z. The
        // offset needs its own check to show that the local time of the download survived.
        QCOMPARE(saved->downloaded.offsetFromUtc(), downloaded.offsetFromUtc());
        if (mode == Mode::Sat) {
            const auto before = protocol::decodeSatRecord(response);
            const auto after = protocol::decodeSatRecord(saved->response);
            // Both must hold a value before they are dereferenced below. A failed QVERIFY leaves
            // the test here.
            QVERIFY(before && after);
            QCOMPARE(protocol::satCaption(position, *after), protocol::satCaption(position, *before));
            QVERIFY(after->LevelValues == before->LevelValues && after->FreqValues == before->FreqValues);
        } else {
            const auto before = protocol::decodeTvRecord(response);
            const auto after = protocol::decodeTvRecord(saved->response);
            QVERIFY(before && after);
            QCOMPARE(protocol::tvCaption(position, *after), protocol::tvCaption(position, *before));
            QVERIFY(after->LevelValues == before->LevelValues && after->FreqValues == before->FreqValues);
        }
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray sat = satResponse();
        const QByteArray tv = tvResponse();
        const QByteArray satLine = "QuorvanColor record 1 SAT 05\n";
        // As long as a full response: 2919 bytes pass the length check and fail only in decoding,
        // while the row with 2918 bytes is refused as truncated.
        const QByteArray garbage(2919, 'x');
        QTest::newRow("empty") << QByteArray() << "not a record file";
        QTest::newRow("another program's file") << "PNG image\n" + sat << "not a record file";
        // These words would be a valid version 1 line, so only the missing line end can refuse
        // them.
        QTest::newRow("no line end") << QByteArray("QuorvanColor record 1 SAT 05") << "not a record file";
        QTest::newRow("version not a number") << "QuorvanColor record one SAT 05\n" + sat << "not a record file";
        // The line has the right fields for version 2, so the number 3 alone is what refuses it.
        QTest::newRow("version 3") << "QuorvanColor record 3 SAT 05 2026-12-24T11:30:00Z\n" + sat
                                   << "version 3 is not supported";
        // The number of fields depends on the version: version 1 ends after the position, version
        // 2 requires a time. Too few and too many are both malformed, as the next row shows.
        QTest::newRow("version 2 without its time")
            << "QuorvanColor record 2 SAT 05\n" + sat << "the first line is malformed";
        QTest::newRow("version 1 with a time")
            << "QuorvanColor record 1 SAT 05 2026-12-24T11:30:00Z\n" + sat << "the first line is malformed";
        QTest::newRow("time that is none")
            << "QuorvanColor record 2 SAT 05 yesterday\n" + sat << "bad time of download \"yesterday\"";
        QTest::newRow("position missing") << "QuorvanColor record 1 SAT\n" + sat << "the first line is malformed";
        QTest::newRow("mode word") << "QuorvanColor record 1 XY 05\n" + sat << "unknown mode \"XY\"";
        // A reason quotes the first 32 characters of what it refuses, each that does not print as '?'.
        QTest::newRow("a mode of nearly 1 MB")
            << "QuorvanColor record 2 " + QByteArray(1045000, 'X') + " 05 2026-12-24T11:30:00Z\n" + sat
            << "unknown mode \"" + QString(32, u'X') + "...\"";
        // The quoted text is the 20 characters of the valid time plus 12 nines, which makes 32,
        // and then "...". With 1045000 bytes of filler and the response, the file still stays
        // below the limit of 1048576 bytes, so the size check does not refuse it first.
        QTest::newRow("a time of nearly 1 MB")
            << "QuorvanColor record 2 SAT 05 2026-12-24T11:30:00Z" + QByteArray(1045000, '9') + "\n" + sat
            << "bad time of download \"2026-12-24T11:30:00Z999999999999...\"";
        // The bytes 01, 1b, 7f and e9 each turn into '?', while "[2J" prints and stays. In the
        // expected text the question marks are escaped so that no pair can be read as part of a
        // trigraph.
        QTest::newRow("control characters in the position")
            << "QuorvanColor record 2 TV \x01\x1b[2J\x7f\xe9 2026-12-24T11:30:00Z\n" + tv
            << "bad memory position \"\?\?[2J\?\?\"";
        // A position is exactly two digits, so 5 has to be written "05". One digit and three
        // digits are both refused, and the reason quotes the text as it stood.
        QTest::newRow("one digit") << "QuorvanColor record 1 SAT 5\n" + sat << "bad memory position \"5\"";
        QTest::newRow("three digits") << "QuorvanColor record 1 TV 100\n" + tv << "bad memory position \"100\"";
        QTest::newRow("no response") << satLine << "the record is truncated";
        QTest::newRow("one byte short") << satLine + sat.left(2918) << "the record is truncated";
        QTest::newRow("SAT garbage") << satLine + garbage << "the record does not decode";
        QTest::newRow("TV garbage") << "QuorvanColor record 1 TV 03\n" + garbage << "the record does not decode";
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QCOMPARE(reasonOf(files::readRecordFile(writeFile(dir, bytes))), reason);
    }

    // What the name leads to, and the line end of a record saved on another system.
    void whatTheNameLeadsTo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The only row that opens; the test then checks the position and response too. The others
        // fail on the way to the file or lead to something that is not a regular file.
        QTest::newRow("CR LF after the first line") << "record.qcrec" << "(opened)";
        QTest::newRow("missing") << "missing.qcrec" << "No such file or directory";
        QTest::newRow("through a file") << "record.qcrec/saved.qcrec" << "Not a directory";
        QTest::newRow("loop of links") << "loop.qcrec" << "Too many levels of symbolic links";
        QTest::newRow("directory") << "folder.qcrec" << "not a file";
        QTest::newRow("FIFO") << "fifo.qcrec" << "not a file";
        // An absolute name, which QDir::filePath returns as it is, so the temporary directory
        // plays no part. Reading this device would never reach an end.
        QTest::newRow("character device") << "/dev/zero" << "not a file";
    }

    void whatTheNameLeadsTo()
    {
#ifdef Q_OS_WIN
        QSKIP("FIFOs, character devices and symbolic links are POSIX files");
#else
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir, "QuorvanColor record 1 SAT 05\r\n" + satResponse());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.qcrec")));
        // The first argument is the target and the second the link. The targets are relative, so
        // each resolves beside its link and the two point at each other without end.
        QVERIFY(QFile::link(QStringLiteral("loop2.qcrec"), dir.filePath(QStringLiteral("loop.qcrec"))));
        QVERIFY(QFile::link(QStringLiteral("loop.qcrec"), dir.filePath(QStringLiteral("loop2.qcrec"))));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.qcrec"))).constData(), 0600) == 0);
        const QString path = QDir(dir.path()).filePath(name);

        // In a thread of its own, so that a reader that blocks fails the test instead of hanging it.
        auto reading = std::async(std::launch::async, [path] { return files::readRecordFile(path); });
        // The future of std::async waits for its thread when destroyed, so leaving the test with
        // the reader still blocked would hang after all. That is why the reader is released and
        // waited for before QFAIL returns. O_NONBLOCK keeps this open from blocking in its turn if
        // no reader is there.
        if (reading.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            // A writer releases a reader that waits on the FIFO.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            reading.wait();
            ::close(writer);
            QFAIL("the reader blocked");
        }
        const files::RecordFileResult result = reading.get();
        QCOMPARE(reasonOf(result), reason);
        if (const auto *saved = std::get_if<files::SavedRecord>(&result)) {
            QCOMPARE(saved->position, 5);
            // The response must start right after the LF. A reader that took the line end for one
            // byte, or left the CR in the position, would fail here or above.
            QCOMPARE(saved->response, satResponse());
        }
#endif
    }

    // Valid records padded after the response, so only the size can refuse them.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("opens");
        // The limit is inclusive: 1048576 bytes open, one more does not. It counts the whole file,
        // first line included.
        QTest::newRow("1 MB") << qint64(1048576) << true;
        QTest::newRow("1 MB and a byte") << qint64(1048577) << false;
        QTest::newRow("2 MB") << qint64(2 * 1048576) << false;
    }

    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QByteArray firstLine = "QuorvanColor record 1 SAT 05\n";
        const QString path = writeFile(dir, firstLine + satResponse());
        QVERIFY(QFile::resize(path, size));

        const files::RecordFileResult result = files::readRecordFile(path);
        const auto *saved = std::get_if<files::SavedRecord>(&result);
        // Must come before saved is used: it leaves the test if the outcome is not the expected
        // one, so with opens true saved is not null below. The padding counts as response, so the
        // 1 MB file gives 1048576 - 29 = 1048547 bytes.
        QCOMPARE(reasonOf(result), opens ? QStringLiteral("(opened)") : QStringLiteral("larger than 1 MB"));
        if (opens)
            QCOMPARE(saved->response.size(), size - firstLine.size());
    }

    // Files written before the time of download was kept open as they did,
    // downloaded when they were written.
    void versionOneFile()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "QuorvanColor record 1 TV 03\n" + tvResponse());
        const QDateTime written(QDate(2020, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
        QFile file(path);
        // setFileTime needs an open file, and ReadWrite opens it without emptying it. Nothing is
        // written afterwards, so the time set here stays the one the reader finds and must report
        // as the time of download.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime));
        file.close();
        const files::RecordFileResult result = files::readRecordFile(path);
        const auto *saved = std::get_if<files::SavedRecord>(&result);
        QVERIFY2(saved, qPrintable(reasonOf(result)));
        QCOMPARE(saved->mode, Mode::Tv);
        QCOMPARE(saved->position, 3);
        QCOMPARE(saved->response, tvResponse());
        QCOMPARE(saved->downloaded, written);
    }

    void recordView_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("caption");
        // The SAT caption pads the position with a zero and the TV caption with a space, and both
        // rows compare the spacing exactly.
        QTest::newRow("SAT, version 2") << "QuorvanColor record 2 SAT 05 2026-12-24T11:30:00+01:00\n" + satResponse()
                                        << Mode::Sat << "Memory:05            HOTBIRD H            LNB:13V, 22KHz";
        QTest::newRow("TV, version 1") << "QuorvanColor record 1 TV 03\n" + tvResponse() << Mode::Tv
                                       << "Memory: 3  Atten: 10dB  SPAN:   8MHz  VBW: 10KHz  RBW: 1MHz  ";
    }

    // The view of a saved record is the one a live read of it gives, at the file's time.
    void recordView()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Mode, mode);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        const files::RecordFileResult result = files::readRecordFile(writeFile(dir, bytes));
        const auto *saved = std::get_if<files::SavedRecord>(&result);
        QVERIFY2(saved, qPrintable(reasonOf(result)));
        const std::optional<protocol::RecordView> view = files::recordView(*saved);
        QVERIFY(view);
        QCOMPARE(std::holds_alternative<protocol::SatView>(*view), mode == Mode::Sat);
        // One generic lambda serves both view types, as they share these member names. A failed
        // QCOMPARE in it returns from the lambda only; the test is marked as failed but goes on
        // below.
        std::visit(
            [&](const auto &v) {
                QCOMPARE(v.memoryNumber, saved->position);
                QCOMPARE(v.caption, caption);
                QCOMPARE(v.response, saved->response);
                QCOMPARE(v.downloaded, saved->downloaded);
            },
            *view);

        // A copy, because the result is const. Cut off at PointsStart, the response no longer
        // decodes, and recordView must answer with an empty optional instead of a partial view.
        files::SavedRecord undecodable = *saved;
        undecodable.response.truncate(protocol::PointsStart);
        QVERIFY(!files::recordView(undecodable));
    }

    void writeIntoMissingFolder()
    {
        QTemporaryDir dir;
        const std::optional<QString> error
            = files::writeRecordFile(dir.filePath(QStringLiteral("missing/saved.qcrec")), Mode::Sat, 5, satResponse(),
                                     QDateTime::currentDateTime());
        QVERIFY(error);
        // The system's own reason, which on Windows tells a missing folder from a missing file.
#ifdef Q_OS_WIN
        const int missing = ERROR_PATH_NOT_FOUND;
#else
        const int missing = ENOENT;
#endif
        QVERIFY2(error->contains(qt_error_string(missing)), qPrintable(*error));
        // The failed write must leave nothing behind, neither a newly made folder nor a temporary
        // file.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void cannotOpenText()
    {
        QCOMPARE(
            files::cannotOpenText(QStringLiteral("/home/tech/SAT 05.qcrec"), QStringLiteral("the record is truncated")),
            QStringLiteral("Cannot open /home/tech/SAT 05.qcrec: the record is truncated"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
