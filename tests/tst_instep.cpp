#include "files/recordfile.h"
#include "session/instrumentsession.h"
#include "support/apptest.h"
#include "support/archiverun.h"
#include "support/instep.h"
#include "support/sessionrig.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The rows of the in-step table (support/linefaults.h), each as back-to-back
// reads through the session and as an archive through the main window.
class TestInStep : public QObject
{
    Q_OBJECT

    static void table()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<LineFault>("fault");
        for (const bool sat : {true, false}) {
            for (const LineFault &f : lineFaults()) {
                if (!sat && !f.tv)
                    continue;
                QTest::newRow(qPrintable(QString("%1, %2").arg(sat ? "SAT" : "TV", QString::fromLatin1(f.name))))
                    << sat << f;
            }
        }
    }

private slots:
    void reads_data() { table(); }

    void reads()
    {
        QFETCH(bool, sat);
        QFETCH(LineFault, fault);
        sim::Config config;
        config.switchMs = 20;
        config.paced = true;
        SessionRig rig(sat, config);
        QVERIFY(rig.ready);
        readInStep(rig, sat, fault);
    }

    // The fault starts when the archive asks for its third position.
    void archive_data() { table(); }

    void archive()
    {
        QFETCH(bool, sat);
        QFETCH(LineFault, fault);
        sim::Config config = AppRig::shortSwitch();
        config.paced = true;
        AppRig rig(shortSwitchTimings(), config);
        sat ? rig.chooseSat() : rig.chooseTv();
        windows::TForm1 &f = *rig.form1;
        QStringList listed;
        for (int i = 0; i < child<QComboBox>(&f, "ComboBox1")->count(); ++i)
            listed << child<QComboBox>(&f, "ComboBox1")->itemText(i);
        QVERIFY(listed.size() >= 4);
        // Set once the command has come in, before its terminator, which starts the answer.
        const QByteArray third = QByteArray("MS") + listed[2].toLatin1();
        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        bool faulted = false;
        runArchive(f, [&](QProgressDialog *) {
            if (faulted || !rig.instrument->received().contains(third))
                return;
            faulted = true;
            startFault(*rig.instrument, fault);
        });
        QVERIFY(faulted);
        rig.instrument->stopBabble();
        rig.instrument->setBursts(0, 0);

        const QString folder = onlyFolder(parent.path());
        QVERIFY(!folder.isEmpty());
        QFile index(QDir(folder).filePath("index.csv"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QList<QByteArray> rows = index.readAll().split('\n');
        QCOMPARE(rows.takeFirst(), QByteArray("position,name,record_file,csv_file,picture_file"));
        QCOMPARE(rows.takeLast(), QByteArray());
        // Each record file holds what the meter sent for its own position.
        int right = 0;
        int wrong = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].startsWith(listed[i].toLatin1() + ','), rows[i].constData());
            const QString recordFile = QString::fromUtf8(rows[i].split(',').value(rows[i].count(',') - 2));
            const files::RecordFileResult opened = files::readRecordFile(QDir(folder).filePath(recordFile));
            const auto *record = std::get_if<files::SavedRecord>(&opened);
            QVERIFY2(record, qPrintable(recordFile));
            QCOMPARE(record->position, listed[i].toInt());
            QByteArray stored;
            rig.instrument->withEngine([&](sim::Engine &e) {
                stored = e.memory(sat ? sim::Mode::Sat : sim::Mode::Tv).record(record->position);
            });
            record->response == stored ? ++right : ++wrong;
        }
        const qsizetype saved = rows.size();
        const int failed = saved < listed.size() ? 1 : 0;
        lineFaultOutcome("archive", right, failed, wrong);
        QCOMPARE(wrong, 0);

        // The summary names what was saved and, when a read failed, which one,
        // after the mode's box.
        QString summary = QString("Saved %1 of %2 %3 positions to %4")
                              .arg(saved)
                              .arg(listed.size())
                              .arg(sat ? "SAT" : "TV", folder);
        QStringList expected;
        if (failed) {
            expected << (sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode");
            summary += "\r\nReading memory " + listed[saved] + " failed.";
        }
        expected << summary;
        QCOMPARE(shownBoxes(rig.boxes.texts), expected);
        if (fault.name == "healthy")
            QCOMPARE(saved, listed.size());
    }
};

QTEST_MAIN(TestInStep)
#include "tst_instep.moc"
