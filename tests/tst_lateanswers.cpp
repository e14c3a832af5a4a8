/*
 * Reads several positions in a row while the simulated meter answers late, in one test through the
 * session and in the other through the main form's archive. Both have two courses: a single late
 * answer, which a retry has to make good without a box, and lateness on every attempt, which has
 * to end in the mode's error box. The bytes are then held against the meter's memory for that
 * position, since a leftover answer could be a well-formed record of the wrong one.
 */
#include "files/recordfile.h"
#include "session/instrumentsession.h"
#include "support/apptest.h"
#include "support/archiverun.h"
#include "support/sessionrig.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A meter that answers after the response wait has given up, over a
// pseudo-terminal at the line rate, with the exchange's real waits: every
// read yields the record of the position asked for, or fails with its box.
class TestLateAnswers : public QObject
{
    Q_OBJECT

    // The response of a read, or empty after a failed one.
    static std::optional<QByteArray> read(session::InstrumentSession &session, bool sat, int position)
    {
        // The two modes return different view types, of which the tests need the raw response
        // alone.
        if (sat) {
            const session::ReadResult<session::SatView> view = session.readSatRecord(position);
            return view ? std::optional(view->response) : std::nullopt;
        }
        const session::ReadResult<session::TvView> view = session.readTvRecord(position);
        return view ? std::optional(view->response) : std::nullopt;
    }

private slots:
    void backToBackReads_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<bool>("everyAttempt");
        for (const bool sat : {true, false}) {
            // All four are longer than the 1.1 s response wait, so the first attempt gives up
            // before its answer comes. With two modes and two kinds of lateness that makes 16
            // rows.
            for (const int lateMs : {1200, 1500, 2000, 3000}) {
                for (const bool every : {false, true}) {
                    const QString name = QString("%1, %2 s late, %3")
                                             .arg(sat ? "SAT" : "TV")
                                             .arg(lateMs / 1000.0, 0, 'f', 1)
                                             .arg(every ? "every attempt" : "once");
                    QTest::newRow(qPrintable(name)) << sat << lateMs << every;
                }
            }
        }
    }

    void backToBackReads()
    {
        QFETCH(bool, sat);
        QFETCH(int, lateMs);
        QFETCH(bool, everyAttempt);
        sim::Config config;
        config.switchMs = 20;
        config.paced = true;
        SessionRig rig(sat, config);
        QVERIFY(rig.ready);
        sim::SimulatedInstrument *instrument = rig.instrument;
        const sim::Mode mode = sat ? sim::Mode::Sat : sim::Mode::Tv;
        const QList<int> positions = sat ? QList<int>{5, 7, 12} : QList<int>{3, 4, 10};
        const QString failure = sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode";

        sim::Faults faults = instrument->faults();
        faults.lateAnswerMs = lateMs;
        // -1 makes the fault last; 1 spends it on the first answer, so the second attempt is
        // answered in time.
        faults.lateAnswerCount = everyAttempt ? -1 : 1;
        instrument->setFaults(faults);
        qsizetype first = 0;
        if (everyAttempt) {
            // Each of the five attempts is answered too late; the last answer
            // arrives once the read has failed.
            instrument->clearLogs();
            // The log was emptied just before, so the five carriage returns counted below are this
            // read's own, one ending the command of each attempt.
            QCOMPARE(read(*rig.session, sat, positions[0]), std::nullopt);
            QCOMPARE(rig.boxes.texts, QStringList{failure});
            QCOMPARE(instrument->received().count("\r"), 5);
            rig.boxes.texts.clear();
            // The meter is healthy again from here, but an answer to the failed read may still be
            // on its way. The next read, for position 7 or 4, must not take it.
            instrument->setFaults(sim::Faults{});
            first = 1;
        }
        for (qsizetype i = first; i < positions.size(); ++i) {
            const std::optional<QByteArray> response = read(*rig.session, sat, positions[i]);
            QVERIFY2(response, qPrintable(QString("memory %1").arg(positions[i])));
            // Compared with the position's own memory, so that a record of the previous position
            // fails here.
            QVERIFY2(*response == rig.stored(mode, positions[i]), qPrintable(QString("memory %1").arg(positions[i])));
        }
        QCOMPARE(rig.boxes.texts, QStringList{});
    }

    // The answers turn late when the archive asks for its third position.
    void archive_data() { backToBackReads_data(); }

    void archive()
    {
        QFETCH(bool, sat);
        QFETCH(int, lateMs);
        QFETCH(bool, everyAttempt);
        sim::Config config = AppRig::shortSwitch();
        config.paced = true;
        AppRig rig(shortSwitchTimings(), config);
        sat ? rig.chooseSat() : rig.chooseTv();
        windows::TForm1 &f = *rig.form1;
        QStringList listed;
        for (int i = 0; i < f.ComboBox1->count(); ++i)
            listed << f.ComboBox1->itemText(i);
        // Set once the command has come in, before its terminator, which starts the answer.
        const QString third = QString("MS") + listed[2];
        QTemporaryDir parent;
        FolderDialog dialog;
        dialog.folder = parent.path();
        bool faulted = false;
        runArchive(f, dialog, [&](QProgressDialog *) {
            // The flag arms the fault once, at the third position, however often the hook is
            // called after that.
            if (faulted || !rig.instrument->received().contains(third.toLatin1()))
                return;
            faulted = true;
            rig.setFaults([&](sim::Faults &x) {
                x.lateAnswerMs = lateMs;
                x.lateAnswerCount = everyAttempt ? -1 : 1;
            });
        });
        // Without this check a hook that missed the command would let a "once" row pass as an
        // undisturbed archive.
        QVERIFY(faulted);

        const QString folder = onlyFolder(parent.path());
        QVERIFY(!folder.isEmpty());
        // With lateness on every attempt the third read fails and ends the archive, leaving the
        // two records before it.
        const qsizetype saved = everyAttempt ? 2 : listed.size();
        QString summary = QString("Saved %1 of %2 %3 positions to %4")
                              .arg(saved)
                              .arg(listed.size())
                              .arg(sat ? "SAT" : "TV", folder);
        QStringList expected;
        if (everyAttempt) {
            expected << (sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode");
            summary += "\r\nReading memory " + listed[2] + " failed.";
        }
        expected << summary;
        QCOMPARE(rig.boxes.texts, expected);

        // Each record file holds what the instrument sent for its own position.
        QFile index(QDir(folder).filePath("index.csv"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QList<QByteArray> rows = index.readAll().split('\n');
        QCOMPARE(rows.takeFirst(), QByteArray("position,name,record_file,csv_file,picture_file"));
        QCOMPARE(rows.takeLast(), QByteArray());
        QCOMPARE(rows.size(), saved);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].startsWith(listed[i].toLatin1() + ','), rows[i].constData());
            // Counted from the end because a name may hold commas. Five plain cells have 4 commas,
            // and 4 - 2 = 2 is record_file; a comma in the name makes it 5 - 2 = 3, still
            // record_file.
            const QString recordFile = QString::fromUtf8(rows[i].split(',').value(rows[i].count(',') - 2));
            const files::RecordFileResult opened = files::readRecordFile(QDir(folder).filePath(recordFile));
            // Null when the result holds something other than a record, so it is checked before
            // use.
            const auto *record = std::get_if<files::SavedRecord>(&opened);
            QVERIFY2(record, qPrintable(recordFile));
            QCOMPARE(record->position, listed[i].toInt());
            QByteArray sent;
            rig.instrument->withEngine([&](sim::Engine &e) {
                sent = e.memory(sat ? sim::Mode::Sat : sim::Mode::Tv).record(record->position);
            });
            QVERIFY2(record->response == sent, qPrintable(recordFile));
        }
    }
};

QTEST_MAIN(TestLateAnswers)
#include "tst_lateanswers.moc"
