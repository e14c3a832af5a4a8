#include "archive/archivejob.h"
#include "files/recordfile.h"
#include "support/sessionrig.h"
#include "support/workbookreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pictures that name the record they were drawn for.
class NamingPictures : public archive::PictureRenderer
{
public:
    QByteArray picture(const protocol::SatView &view) override { return drawn("SAT", view.memoryNumber); }
    QByteArray picture(const protocol::TvView &view) override { return drawn("TV", view.memoryNumber); }

    // One entry for each picture drawn, in the order of the calls, such as "TV 3" without a
    // leading zero.
    QStringList asked;

private:
    QByteArray drawn(const char *mode, int position)
    {
        asked << QString("%1 %2").arg(mode).arg(position);
        return "<svg>" + QByteArray(mode) + ' ' + QByteArray::number(position) + "</svg>";
    }
};

// The position that the progress says is read next: "Reading memory 07 (2 of 8)...".
int readPosition(const jobs::Progress &progress)
{
    return progress.text.section(u' ', 2, 2).toInt();
}

}

// The archive job with no window at all: the session over the simulated
// instrument, and pictures of the test's own.
class TestArchiveJob : public QObject
{
    Q_OBJECT

private slots:
    // Cancelled from its progress report before the read of `cancelAt`, or never.
    void saves_data()
    {
        // -1 equals no memory position, so that row never cancels. Cancelling at 4, the third
        // position, leaves 00 and 03 saved.
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("ending");
        QTest::newRow("every position") << -1 << QStringList{"00", "03", "04", "10", "61"} << "";
        QTest::newRow("cancelled before the third")
            << 4 << QStringList{"00", "03"} << "\r\nCancelled before memory 04.";
    }

    void saves()
    {
        QFETCH(int, cancelAt);
        QFETCH(QStringList, saved);
        QFETCH(QString, ending);
        sim::Config config;
        config.switchMs = 20;
        SessionRig rig(false, config);
        QVERIFY(rig.ready);
        QTemporaryDir folder;
        NamingPictures pictures;
        archive::ArchiveJob job(*rig.session, pictures, protocol::Mode::Tv, folder.path(), {0, 3, 4, 10, 61});
        QStringList progress;
        connect(&job, &jobs::SteppedJob::progressChanged, this, [&](const jobs::Progress &p) {
            progress << QString("%1/%2 %3").arg(p.done).arg(p.total).arg(p.text);
            if (readPosition(p) == cancelAt)
                job.cancel();
        });
        const archive::ArchiveResult result = job.run();

        QStringList expectedProgress{"0/5 Reading memory 00 (1 of 5)...", "1/5 Reading memory 03 (2 of 5)...",
                                     "2/5 Reading memory 04 (3 of 5)...", "3/5 Reading memory 10 (4 of 5)...",
                                     "4/5 Reading memory 61 (5 of 5)..."};
        QCOMPARE(progress, expectedProgress.mid(0, saved.size() + (cancelAt < 0 ? 0 : 1)));
        QCOMPARE(result.saved, saved.size());
        QCOMPARE(result.summary(),
                 "Saved " + QString::number(saved.size()) + " of 5 TV positions to "
                     + QDir::toNativeSeparators(folder.path()) + ending);
        QCOMPARE(rig.boxes.texts, QStringList{});
        QStringList files{"archive.xlsx", "index.csv"};
        QStringList sheets{"index"};
        QStringList drawn;
        for (const QString &p : saved) {
            files << "TV-" + p + ".csv" << "TV-" + p + ".qcrec" << "TV-" + p + ".svg";
            drawn << "TV " + QString::number(p.toInt());
            sheets << "TV-" + p;
            QFile picture(QDir(folder.path()).filePath("TV-" + p + ".svg"));
            QVERIFY(picture.open(QIODevice::ReadOnly));
            QCOMPARE(picture.readAll(), "<svg>TV " + QByteArray::number(p.toInt()) + "</svg>");
            const files::RecordFileResult record
                = files::readRecordFile(QDir(folder.path()).filePath("TV-" + p + ".qcrec"));
            QVERIFY(std::holds_alternative<files::SavedRecord>(record));
            QCOMPARE(std::get<files::SavedRecord>(record).response, rig.stored(sim::Mode::Tv, p.toInt()));
        }
        files.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), files);
        QCOMPARE(pictures.asked, drawn);
        const WorkbookReader book(QDir(folder.path()).filePath("archive.xlsx"));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.sheetNames(), sheets);
    }

    // The meter sends, at the terminator of 00 and of the right length, a
    // record it was never asked for, then its own answer 1.5 s later, behind
    // the answer to 02. The read of 00 cannot tell; once the own answer has
    // come the records read in the 30 s before it are taken out of the
    // archive and read again, so every file holds its own position's bytes.
    void recordsInDoubtAreReadAgain()
    {
        sim::Config config;
        config.switchMs = 20;
        config.paced = true;
        SessionRig rig(true, config);
        QVERIFY(rig.ready);
        QTemporaryDir folder;
        NamingPictures pictures;
        archive::ArchiveJob job(*rig.session, pictures, protocol::Mode::Sat, folder.path(), {0, 1, 2, 5, 7});
        QList<int> read;
        connect(&job, &jobs::SteppedJob::progressChanged, this, [&](const jobs::Progress &p) {
            const int position = readPosition(p);
            if (read.isEmpty()) {
                sim::Faults f;
                f.copyFirstMs = 1500;
                f.copyFirstCount = 1;
                f.copyOfPosition = 33;
                rig.setFaults(f);
            }
            read << position;
        });
        const archive::ArchiveResult result = job.run();

        // Each position once, then those taken back, 00 among them.
        QCOMPARE(read.mid(0, 5), (QList<int>{0, 1, 2, 5, 7}));
        QVERIFY(read.mid(5).contains(0));
        QCOMPARE(result.summary(), "Saved 5 of 5 SAT positions to " + QDir::toNativeSeparators(folder.path()));
        QCOMPARE(rig.boxes.texts, QStringList{});
        QFile index(QDir(folder.path()).filePath("index.csv"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QList<QByteArray> rows = index.readAll().split('\n');
        rows.removeFirst();
        rows.removeLast();
        QStringList recordFiles;
        for (const QByteArray &row : std::as_const(rows))
            recordFiles << QString::fromUtf8(row.split(',')[2]);
        QCOMPARE(recordFiles.size(), 5);
        for (qsizetype i = 0; i < recordFiles.size(); ++i) {
            const int position = QList<int>{0, 1, 2, 5, 7}[i];
            const files::RecordFileResult record = files::readRecordFile(QDir(folder.path()).filePath(recordFiles[i]));
            QVERIFY(std::holds_alternative<files::SavedRecord>(record));
            QCOMPARE(std::get<files::SavedRecord>(record).position, position);
            QCOMPARE(std::get<files::SavedRecord>(record).response, rig.stored(sim::Mode::Sat, position));
        }
        // The stand-in's files went with it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2 + 3 * 5);
    }
};

// Starts a QCoreApplication only, so the job has to manage without any GUI support.
QTEST_GUILESS_MAIN(TestArchiveJob)
#include "tst_archivejob.moc"
