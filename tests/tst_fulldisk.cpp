/*
 * Fills a small tmpfs and checks that a failed write reports the lack of space and leaves the
 * disk's entries as they were. The first test does so for each kind of file, at a new path and
 * over an existing file. The second fills the temporary folder instead, while the destination has
 * room. Both list the disk once the filler is in place and compare after the write.
 */
#include "chart/xyplot.h"
#include "files/archivefolder.h"
#include "files/csv.h"
#include "files/names.h"
#include "files/recorddata.h"
#include "files/recordfile.h"
#include "files/safewrite.h"
#include "files/workbook.h"
#include "protocol/views.h"
#include "render/pictures.h"
#include "sim/memory.h"
#include "support/smalldisk.h"
#include "support/systemreasons.h"

#include <QtTest>

namespace {

constexpr qint64 Page = 4096;

QByteArray satResponse()
{
    return sim::defaultSatMemory().record(5);
}

// The text for a file that cannot be opened doubles as the expected value for a new file, which
// must not exist after the failed write.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// writeWorkbook() returns a reason when it fails. That gives empty bytes here, which stop the test
// at its size check.
QByteArray workbookBytes(const files::RecordData &data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("workbook.xlsx");
    return files::writeWorkbook(path, data) ? QByteArray() : readAll(path);
}

}

// Every kind of file the program writes, on a disk that is full.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    // The tests look for the words "No space left on device", so the system's messages must not
    // follow the user's language.
    void initTestCase() { systemReasonsInEnglish(); }
    void fullDiskKeepsWhatWasThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("existing");
        // Space left on the disk: none, or a page, so that the write begins and comes up short.
        QTest::addColumn<qint64>("free");

        const protocol::SatView view = *protocol::satView(5, satResponse(), QDateTime::currentDateTime());
        chart::Tsp_XYPlot chart;
        chart.resize(640, 480);
        const QByteArray picture = render::chartPicture(chart, files::PictureFormat::Svg, 1);
        const QList<files::ArchiveEntry> entries{{5, "HOTBIRD H", "SAT-05.qcrec", "SAT-05.csv", "SAT-05.svg"}};
        // The last number is the free space. It must stay below the size of the bytes, or the
        // write could succeed.
        const QList<std::tuple<const char *, QByteArray, qint64>> kinds{
            {"record", files::recordFileBytes(protocol::Mode::Sat, 5, satResponse(), view.downloaded), 0},
            {"CSV", files::csv(view), 0},
            {"workbook", workbookBytes(files::recordData(view)), Page},
            {"picture", picture, Page},
            {"index", files::archiveIndex(entries), 0}};
        for (const auto &[kind, bytes, free] : kinds) {
            QTest::addRow("%s, new file", kind) << kind << bytes << false << free;
            QTest::addRow("%s, existing file", kind) << kind << bytes << true << free;
        }
    }

    void fullDiskKeepsWhatWasThere()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, existing);
        QFETCH(qint64, free);
        QVERIFY2(bytes.size() > free, "the file would fit");

        SmallDisk disk("size=64k");
        if (!disk.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs: " + disk.reason()));
        const QString path = disk.filePath("file");
        const QByteArray old = "the file as it was\n";
        // The old file goes in before the filler, while there is still room for it.
        if (existing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        QVERIFY(disk.fill("filler", free));
        const QStringList before = disk.entries();

        const protocol::SatView view = *protocol::satView(5, satResponse(), QDateTime::currentDateTime());
        // The record and the workbook have writers that make the bytes themselves, so for them the
        // row's bytes serve just the size check above. The CSV, picture and index are written as
        // given.
        const std::optional<QString> reason = kind == "record"
            ? files::writeRecordFile(path, protocol::Mode::Sat, 5, satResponse(), view.downloaded)
            : kind == "workbook" ? files::writeWorkbook(path, files::recordData(view))
                                 : files::writeWhole(path, bytes);
        QVERIFY2(reason, "reported as written");
        QVERIFY2(reason->contains("No space left on device"), qPrintable(*reason));
        QCOMPARE(readAll(path), existing ? old : QByteArray("(cannot be read)"));
        QCOMPARE(disk.entries(), before);
    }

    // A workbook is built in a temporary folder before it is written: a full
    // disk there fails it too, and leaves nothing in either place.
    void workbookOnAFullTemporaryDisk_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::newRow("no space") << qint64(0);
        QTest::newRow("a page") << Page;
    }

    void workbookOnAFullTemporaryDisk()
    {
        QFETCH(qint64, free);
        // Made before TMPDIR changes, so the destination lies outside the full disk and the
        // temporary folder alone is short of space.
        QTemporaryDir target;
        QVERIFY(target.isValid());
        SmallDisk disk("size=256k");
        if (!disk.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs: " + disk.reason()));
        QVERIFY(disk.fill("filler", free));
        const QStringList before = disk.entries();
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(disk.path()));
        const protocol::SatView view = *protocol::satView(5, satResponse(), QDateTime::currentDateTime());
        const std::optional<QString> reason
            = files::writeWorkbook(target.filePath("data.xlsx"), files::recordData(view));
        // Put back before the checks: a failed one returns from the slot at once, and later
        // temporary folders would then be sought on the small disk.
        qputenv("TMPDIR", tmpdir);

        QVERIFY2(reason, "reported as written");
        // The box names the destination: the reason names the folder that is full.
        QCOMPARE(*reason, "No space left on device in the temporary folder " + disk.path());
        QVERIFY(QDir(target.path()).isEmpty());
        QCOMPARE(disk.entries(), before);
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
