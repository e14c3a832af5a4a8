#include "files/archivereader.h"
#include "protocol/readingtext.h"
#include "support/archivefixture.h"
#include "support/systemreasons.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

using protocol::Mode;

namespace {

// Puts positions into one line such as "00 ASTRA 19E | 05 HOTBIRD H", so a single comparison
// covers the count, the order, the numbers and the names.
QString positionsOf(const files::OpenedArchive &archive)
{
    QStringList shown;
    for (const files::ArchivedPosition &p : archive.positions)
        shown << protocol::directoryEntryText(p.position()) + u' ' + p.name();
    return shown.join(QStringLiteral(" | "));
}

// The lines of the folder's index.csv, to change one by one.
QList<QByteArray> indexLines(const QString &folder)
{
    QList<QByteArray> lines = readAll(QDir(folder).filePath("index.csv")).split('\n');
    lines.removeLast();
    return lines;
}

// Puts back the final line end that indexLines() took off, so an unchanged list gives the same
// file again.
void writeIndexLines(const QString &folder, const QList<QByteArray> &lines)
{
    writeFileOrDie(QDir(folder).filePath("index.csv"), lines.join('\n') + '\n');
}

// The files opened in a folder meanwhile, each with how often, as the system
// counts them; "?" for more than it could count.
class FolderOpens
{
public:
    explicit FolderOpens(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The system folds an event into the one before it when they are alike;
        // a close between two opens keeps them apart.
        if (m_fd < 0 || inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_NOWRITE) < 0)
            qFatal("cannot watch %s", qPrintable(folder));
    }
    ~FolderOpens() { ::close(m_fd); }
    FolderOpens(const FolderOpens &) = delete;
    FolderOpens &operator=(const FolderOpens &) = delete;

    QMap<QString, int> counted()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    ++m_opens[QStringLiteral("?")];
                else if ((event->mask & IN_OPEN) && event->len > 0)
                    ++m_opens[QFile::decodeName(event->name)];
                at += qsizetype(sizeof(inotify_event)) + event->len;
            }
        }
        return m_opens;
    }

private:
    int m_fd;
    QMap<QString, int> m_opens;
};

// The record carries the position asked for, whatever the response inside, so that in a SAT
// archive only its mode is at odds with the index.
QByteArray tvRecordFile(int position)
{
    return files::recordFileBytes(Mode::Tv, position, memoryResponse(Mode::Tv, 3),
                                  QDateTime(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc()));
}

}

// Archive folders read back as they were written, and as they may be found.
class TestArchiveReader : public QObject
{
    Q_OBJECT

    static constexpr const char *Sat05 = "SAT-05-HOTBIRD_H.qcrec";

private slots:
    // The expected problems quote the system's reasons word for word, such as "No such file or
    // directory", so they must not depend on the language of the machine.
    void initTestCase() { systemReasonsInEnglish(); }
    // Runs before each data row as well as before each test. Replacing the pointer deletes the
    // previous folder with all its damage.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }

    // Index rows in their order, names quoted where they hold a comma,
    // record files of both versions: the time of download from the file
    // where it keeps one, else the file's modification time.
    void asWritten()
    {
        const QString folder = dir().filePath("SAT-2026-03-14-093000");
        // A copy of the simulator's record, so the name put into it does not reach other tests.
        // The name holds both quotes and a comma, the two characters that make CSV quoting
        // necessary.
        sim::MemoryRecord quoted = *sim::defaultSatMemory().positions[12];
        sim::putText(quoted.header, 80, 12, "SES \"5\", 5E");
        // Deliberately not in ascending order: the reader must keep the order of the index and not
        // sort by number.
        QList<FixturePosition> positions = fixturePositions({33, 0, 12});
        // Version 1 keeps no time of download, so position 00 has to fall back on the modification
        // time set below.
        positions[1].version = 1;
        positions[2].response = quoted.text();
        const QStringList files = writeArchive(folder, Mode::Sat, positions);
        const QDateTime fileTime(QDate(2020, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
        QFile old(QDir(folder).filePath(files[1]));
        // Qt sets a file time only on an open file. ReadWrite leaves the content as it is, where
        // WriteOnly would empty it.
        QVERIFY(old.open(QIODevice::ReadWrite) && old.setFileTime(fileTime, QFileDevice::FileModificationTime));
        old.close();

        const files::OpenedArchive archive = files::readArchive(folder);
        QCOMPARE(archive.refusal, QString());
        QCOMPARE(archive.problems, QStringList());
        QCOMPARE(archive.mode, Mode::Sat);
        QCOMPARE(archive.folder, folder);
        QCOMPARE(positionsOf(archive), QString("33 C-BAND | 00 ASTRA 19E | 12 SES \"5\", 5E"));
        QCOMPARE(archive.positions[0].recordPath, QDir(folder).filePath("SAT-33-C-BAND.qcrec"));
        // The time kept in the record files, in UTC. It is not taken from the folder's name, which
        // reads 093000.
        const QDateTime stored(QDate(2026, 3, 14), QTime(8, 30), QTimeZone::utc());
        QCOMPARE(archive.positions[0].downloaded(), stored);
        QCOMPARE(archive.positions[1].downloaded(), fileTime);
        // The earliest and the latest time, not those of the first and last row: the 2020 time
        // belongs to the second position.
        QCOMPARE(archive.downloadSpan(), std::pair(fileTime, stored));
        const auto &view = std::get<protocol::SatView>(archive.positions[2].view);
        QCOMPARE(view.response, quoted.text());
    }

    // A TV position has its settings line for a name, and blanks at its end are kept: 03 ends in
    // two blanks before the separator. The folder has a temporary name here, so the mode has to
    // come from the content.
    void tvArchive()
    {
        writeArchive(dir().path(), Mode::Tv, fixturePositions({3, 61}));
        const files::OpenedArchive archive = files::readArchive(dir().path());
        QCOMPARE(archive.problems, QStringList());
        QCOMPARE(archive.mode, Mode::Tv);
        QCOMPARE(positionsOf(archive),
                 QString("03 Memory: 3  Atten: 10dB  SPAN:   8MHz  VBW: 10KHz  RBW: 1MHz   | "
                         "61 Memory: 61  Atten: 30dB  SPAN:   8MHz  VBW: 100KHz  RBW: 300KHz"));
    }

    void damaged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("positions");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QString>("refusal");
        const QString all = "00 ASTRA 19E | 05 HOTBIRD H | 12 ASTRA 23E";
        const QString two = "00 ASTRA 19E | 12 ASTRA 23E";
        const QString index = "Cannot open %1/index.csv: ";
        const QString sat05 = QString("Cannot open %1/") + Sat05 + ": ";
        QTest::newRow("index with CR LF") << "crlf" << all << QStringList() << "";
        QTest::newRow("missing record file")
            << "remove 05" << two << QStringList{sat05 + "No such file or directory"} << "";
        QTest::newRow("missing record file named twice")
            << "remove 05, list it twice" << two << QStringList{sat05 + "No such file or directory"} << "";
        QTest::newRow("bad record file") << "garbage in 05" << two << QStringList{sat05 + "not a record file"} << "";
        QTest::newRow("record of another position")
            << "12 in 05" << two << QStringList{sat05 + "memory 12, not memory 05 as index.csv says"} << "";
        QTest::newRow("record of the other mode")
            << "TV in 05" << two << QStringList{sat05 + "a TV record, not a SAT record"} << "";
        QTest::newRow("index of another mode than its files")
            << "TV in all"
            << ""
            << QStringList{"Cannot open %1/SAT-00-ASTRA_19E.qcrec: a TV record, not a SAT record",
                           sat05 + "a TV record, not a SAT record",
                           "Cannot open %1/SAT-12-ASTRA_23E.qcrec: a TV record, not a SAT record"}
            << "Cannot open archive %1: none of its records can be read";
        QTest::newRow("position listed twice")
            << "list 05 twice" << all << QStringList{sat05 + "a second record of memory 05"} << "";
        QTest::newRow("bad position in a row")
            << "line 3: 5x" << two << QStringList{index + "line 3: bad memory position \"5x\""} << "";
        QTest::newRow("a position of nearly 1 MB, quoted short")
            << "line 3: long position" << two
            << QStringList{index + "line 3: bad memory position \"?XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX...\""} << "";
        QTest::newRow("row short of fields")
            << "line 3: 05,HOTBIRD H" << two << QStringList{index + "line 3: 2 fields, not 5"} << "";
        QTest::newRow("row naming a file outside the folder")
            << "line 3: ../" << two
            << QStringList{index + "line 3: \"../SAT-05-HOTBIRD_H.qcrec\" names no file in the folder"} << "";
        // Not SAT-05-HOTBIRD_H.qcrec, where the system would stop reading the name.
        QTest::newRow("NUL in a name")
            << "line 3: NUL" << two
            << QStringList{index + "line 3: \"SAT-05-HOTBIRD_H.qcrec?x\" names no file in the folder"} << "";
        QTest::newRow("name longer than a file's")
            << "line 3: long name" << two
            << QStringList{index + "line 3: \"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS...\" names no file in the folder"} << "";
        // The folder's file of that position, as without an index.
        QTest::newRow("name not UTF-8") << "line 3: not UTF-8" << all << QStringList() << "";
        QTest::newRow("name not UTF-8, no file of its position")
            << "line 5: not UTF-8" << all
            << QStringList{index
                           + "line 5: a file name that is not UTF-8, and no record file of memory 33 in the folder"}
            << "";
        QTest::newRow("quote not closed")
            << "line 5: open quote" << all << QStringList{index + "line 5: a quote is not closed"} << "";
        // The folder's record files are read instead, as they should be.
        QTest::newRow("no index") << "remove index" << all << QStringList() << "";
        QTest::newRow("not an index") << "index: hello" << all << QStringList{index + "not an archive index"} << "";
        QTest::newRow("index without rows")
            << "index: header only"
            << "" << QStringList() << "Cannot open archive %1: index.csv lists no position";
        QTest::newRow("empty folder")
            << "remove all"
            << "" << QStringList() << "Cannot open archive %1: there is neither an index.csv nor a record file in it";
        QTest::newRow("a file, not a folder")
            << "open index.csv"
            << "" << QStringList() << "Cannot open archive %1/index.csv: not a folder";
        QTest::newRow("no such folder") << "open missing"
                                        << "" << QStringList()
                                        << "Cannot open archive %1/missing: No such file or directory";
    }

    // Each problem is named once, the rest opens, and nothing in the folder changes.
    void damaged()
    {
        QFETCH(QString, damage);
        QFETCH(QString, positions);
        QFETCH(QStringList, problems);
        QFETCH(QString, refusal);
        const QString folder = dir().path();
        writeArchive(folder, Mode::Sat, fixturePositions({0, 5, 12}));
        const QString sat05 = QDir(folder).filePath(Sat05);
        QList<QByteArray> lines = indexLines(folder);
        QString opened = folder;
        if (damage == "crlf") {
            writeFileOrDie(QDir(folder).filePath("index.csv"), lines.join("\r\n") + "\r\n");
        } else if (damage.startsWith("remove 05")) {
            QVERIFY(QFile::remove(sat05));
            if (damage.endsWith("twice"))
                writeIndexLines(folder, lines << lines[2]);
        } else if (damage == "garbage in 05") {
            writeFileOrDie(sat05, "garbage\n");
        } else if (damage == "12 in 05") {
            writeFileOrDie(sat05, readAll(QDir(folder).filePath("SAT-12-ASTRA_23E.qcrec")));
        } else if (damage == "TV in 05") {
            writeFileOrDie(sat05, tvRecordFile(5));
        } else if (damage == "TV in all") {
            for (const int p : {0, 5, 12}) {
                const QString name = QString::fromLatin1(lines[p == 0 ? 1 : p == 5 ? 2 : 3].split(',')[2]);
                writeFileOrDie(QDir(folder).filePath(name), tvRecordFile(p));
            }
        } else if (damage == "list 05 twice") {
            writeIndexLines(folder, lines << lines[2]);
        } else if (damage.startsWith("line 3: ")) {
            const QByteArray change = damage.mid(8).toLatin1();
            if (change == "5x")
                lines[2].replace(0, 2, "5x");
            else if (change == "long position")
                lines[2].replace(0, 2, "\"\x01" + QByteArray(1000000, 'X') + "\"");
            else if (change == "../")
                lines[2].replace(",SAT-05", ",../SAT-05");
            else if (change == "NUL")
                lines[2].replace(".qcrec,", QByteArray(".qcrec\0x,", 9));
            else if (change == "long name")
                lines[2].replace("SAT-05-HOTBIRD_H.qcrec", QByteArray(256, 'S'));
            else if (change == "not UTF-8")
                lines[2].replace("_H.qcrec,", "_\xff.qcrec,");
            else
                lines[2] = change;
            writeIndexLines(folder, lines);
        } else if (damage == "line 5: not UTF-8") {
            writeIndexLines(folder, lines << "33,C-BAND,SAT-33-\xff.qcrec,SAT-33-C-BAND.csv,SAT-33-C-BAND.svg");
        } else if (damage == "line 5: open quote") {
            writeIndexLines(folder, lines << "33,\"C-BAND,SAT-33-C-BAND.qcrec,SAT-33-C-BAND.csv,SAT-33-C-BAND.svg");
        } else if (damage == "remove index") {
            QVERIFY(QFile::remove(QDir(folder).filePath("index.csv")));
        } else if (damage == "index: hello") {
            writeIndexLines(folder, {"hello"});
        } else if (damage == "index: header only") {
            writeIndexLines(folder, {lines[0]});
        } else if (damage == "remove all") {
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                QVERIFY(QFile::remove(QDir(folder).filePath(name)));
        } else if (damage.startsWith("open ")) {
            opened = QDir(folder).filePath(damage.mid(5));
        }
        const QStringList before = folderState(folder);

        const files::OpenedArchive archive = files::readArchive(opened);
        QCOMPARE(positionsOf(archive), positions);
        for (QString &p : problems)
            p = p.arg(folder);
        QCOMPARE(archive.problems, problems);
        QCOMPARE(archive.refusal, refusal.isEmpty() ? QString() : refusal.arg(folder));
        QCOMPARE(folderState(folder), before);
    }

    // An index just under its limit of 1 MB, its rows all bad but three, in
    // shapes that each cost the reader a lot per row when it was not careful.
    void hostileIndex_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("firstProblem");
        QTest::addColumn<bool>("eachRowAProblem");
        QTest::addColumn<QStringList>("opened");
        const QStringList records{"SAT-00-ASTRA_19E.qcrec", "SAT-05-HOTBIRD_H.qcrec", "SAT-12-ASTRA_23E.qcrec"};
        QTest::newRow("bad rows") << QByteArray("x") << "%1/index.csv: line 3: 1 fields, not 5" << true
                                  << QStringList{"index.csv"} + records;
        QTest::newRow("missing files, each its own") << QByteArray("05,,n%1,,") << "%1/n0: No such file or directory"
                                                     << true << QStringList{"index.csv"} + records;
        QTest::newRow("one file of 1 MB on every row") << QByteArray("05,,big,,") << "%1/big: not a record file"
                                                       << false << QStringList{"big", "index.csv"} + records;
    }

    // Every row is read, the three records open, and the problems are listed
    // up to a thousand and counted beyond. The reader took time quadratic in
    // the rows (minutes for bad rows, a quarter of a minute for missing files
    // here) and opened a file again for each row naming it. Now each file is
    // opened once, as the system counts it, and reading takes well under a
    // second, at most a second and a half under the sanitizers: the bound of
    // ten seconds of processor time, which the machine's load does not
    // stretch, leaves room for a slower machine.
    void hostileIndex()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, firstProblem);
        QFETCH(bool, eachRowAProblem);
        QFETCH(QStringList, opened);
        const QString folder = dir().path();
        writeArchive(folder, Mode::Sat, fixturePositions({0, 5, 12}));
        writeFileOrDie(QDir(folder).filePath("big"), QByteArray(1024 * 1024, 'x'));
        QList<QByteArray> lines = indexLines(folder);
        const qsizetype room = 1024 * 1024 - 1 - (lines.join('\n').size() + 1);
        QByteArray hostile;
        qsizetype rows = 0;
        for (;; ++rows) {
            const QByteArray next = QByteArray(row).replace("%1", QByteArray::number(rows)) + '\n';
            if (hostile.size() + next.size() > room)
                break;
            hostile += next;
        }
        hostile.chop(1);
        lines.insert(2, hostile);
        writeIndexLines(folder, lines);
        QVERIFY(QFileInfo(QDir(folder).filePath("index.csv")).size() > 1024 * 1024 - 20);

        FolderOpens opens(folder);
        const std::clock_t before = std::clock();
        const files::OpenedArchive archive = files::readArchive(folder);
        const double ms = double(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC;
        QVERIFY2(ms < 10000, qPrintable(QString("%1 ms for %2 rows").arg(ms).arg(rows)));
        QMap<QString, int> once;
        for (const QString &name : opened)
            once[name] = 1;
        QCOMPARE(opens.counted(), once);
        QCOMPARE(positionsOf(archive), QString("00 ASTRA 19E | 05 HOTBIRD H | 12 ASTRA 23E"));
        QCOMPARE(archive.problems.value(0), "Cannot open " + firstProblem.arg(folder));
        QCOMPARE(archive.problems.size() + archive.unlistedProblems, eachRowAProblem ? rows : 1);
        QCOMPARE(archive.problems.size(), eachRowAProblem ? 1000 : 1);
    }

    // For SAT the point nearest the record's marker, of all its points (05's
    // marker lies between points, 42's on the last); for TV the highest level's.
    void readingPoints_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("level");
        QTest::newRow("SAT 00, on a point") << Mode::Sat << 0 << QByteArray() << 11200.0 << 40.1;
        QTest::newRow("SAT 05, between points") << Mode::Sat << 5 << QByteArray() << 11701.0 << 38.1;
        QTest::newRow("SAT 42, on the last point")
            << Mode::Sat << 42 << markerRecord(0, 2150, {{246, 379}, {247, 373}}).text() << 2150.0 << 37.3;
        QTest::newRow("SAT 42, C-band between points")
            << Mode::Sat << 42 << markerRecord(-5150, 1040, {{18, 361}, {19, 353}}).text() << -4108.0 << 35.3;
        QTest::newRow("TV 03, the peak") << Mode::Tv << 3 << QByteArray() << 1.25 << 80.0;
    }

    void readingPoints()
    {
        QFETCH(Mode, mode);
        QFETCH(int, position);
        QFETCH(QByteArray, response);
        QFETCH(double, frequency);
        QFETCH(double, level);
        writeArchive(dir().path(), mode, {{position, response}});
        const files::OpenedArchive archive = files::readArchive(dir().path());
        QCOMPARE(archive.positions.size(), 1);
        const files::ReadingPoint point = files::readingPoint(archive.positions[0]);
        QCOMPARE(point.frequency, frequency);
        QCOMPARE(point.level, level);
    }

    // Each SAT position has the marker that the SAT window shows when it reads
    // the archive's positions in its order, from a new window on: 00's on its
    // point moves the scroll bar off point 0, so 42's, on no point the window
    // reaches, goes to point 0, and 43's, read with the bar at 0, keeps its
    // frequency.
    void markersAsTheWindowReadsInTurn()
    {
        const QByteArray last = markerRecord(0, 2150, {{0, 374}, {247, 373}}).text();
        writeArchive(dir().path(), Mode::Sat, {{0, {}}, {42, last}, {43, last}});
        const files::OpenedArchive archive = files::readArchive(dir().path());
        QCOMPARE(archive.positions.size(), 3);
        QList<protocol::MarkerReading> markers;
        for (const files::ArchivedPosition &p : archive.positions)
            markers << p.marker.value();
        QCOMPARE(markers[0].point, 103);
        QCOMPARE(markers[0].frequency, 11200.0);
        QCOMPARE(markers[1].point, 0);
        QCOMPARE(markers[1].frequency, 950.0);
        QCOMPARE(markers[1].level, 37.4);
        QCOMPARE(markers[2].point, std::nullopt);
        QCOMPARE(markers[2].frequency, 2150.0);
        QCOMPARE(markers[2].level, std::nullopt);
    }

    // Each position takes the earlier archive's of the same number; one it
    // lacks has none.
    void comparison()
    {
        const QString now = dir().filePath("now");
        const QString earlier = dir().filePath("earlier");
        writeArchive(now, Mode::Sat, fixturePositions({0, 5, 12}));
        QList<FixturePosition> before = fixturePositions({12, 33, 0});
        before[2].response = lowered(Mode::Sat, 0, 25);
        writeArchive(earlier, Mode::Sat, before);
        const files::OpenedArchive a = files::readArchive(now);
        const files::ArchiveComparison c = files::compareArchives(a, files::readArchive(earlier));
        QCOMPARE(c.folder, earlier);
        QCOMPARE(c.references.size(), 3);
        QVERIFY(c.references[0] && !c.references[1] && c.references[2]);
        QCOMPARE(c.references[0]->recordName, QString("Memory 00 ASTRA 19E"));
        QCOMPARE(c.references[0]->downloaded, QDateTime(QDate(2026, 3, 14), QTime(8, 30), QTimeZone::utc()));
        // The level at the reading point less the reference's there.
        const auto difference = [&](int position, int reference) {
            const files::ReadingPoint point = files::readingPoint(a.positions[position]);
            return protocol::differenceText(point.level, c.references[reference]->levelAt(point.frequency),
                                            protocol::TextStyle::Document);
        };
        QCOMPARE(difference(0, 0), QString("+2.5 dB"));
        QCOMPARE(difference(2, 2), QString("+0.0 dB"));
        // 00's marker lies below the frequencies of 12: no difference there.
        QCOMPARE(difference(0, 2), QString("outside the reference"));
    }

private:
    // Usable from init() on; before the first call there is no folder behind the pointer.
    QTemporaryDir &dir() { return *m_tmp; }

    std::unique_ptr<QTemporaryDir> m_tmp;
};

// The .moc file is included at the end because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestArchiveReader)
#include "tst_archivereader.moc"
