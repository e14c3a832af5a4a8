#include "files/recordfile.h"
#include "session/instrumentsession.h"
#include "support/apptest.h"
#include "support/archiverun.h"
#include "support/sessionrig.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What the line does to the meter's answers. Each row of the table below runs
// back-to-back reads of different positions, or an archive, over a
// pseudo-terminal at the line rate with the exchange's real waits: every read
// must give the bytes the meter stored for its own position, or fail with the
// mode's box; never another position's record, a splice or stray bytes.
struct LineFault
{
    QByteArray name;
    sim::Faults faults;
    int burstEveryMs = 0;
    bool babble = false;
    // What each burst holds; 30 bytes of babble unless given.
    QByteArray burst = {};
    // In TV bursts every second never leave a whole drain tick of 1 s quiet:
    // every read fails before any answer, whatever the exchange does.
    bool tv = true;
};

static sim::Faults late(int ms, int count)
{
    sim::Faults f;
    f.lateAnswerMs = ms;
    f.lateAnswerCount = count;
    return f;
}

static QList<LineFault> lineFaults()
{
    QList<LineFault> rows;
    rows << LineFault{"healthy", {}};
    // The lateness straddles the response wait (1.1 s), the 3 s of quiet
    // after it (4.1 s) and goes beyond both.
    for (const int ms : {500, 1500, 4200, 6000}) {
        const QByteArray seconds = QByteArray::number(ms / 1000.0, 'f', 1);
        rows << LineFault{seconds + " s late, once", late(ms, 1)};
        rows << LineFault{seconds + " s late, every attempt", late(ms, -1)};
    }
    sim::Faults jitter = late(1200, -1);
    jitter.lateAnswerJitterMs = 4000;
    rows << LineFault{"1.2-5.2 s late, jittered", jitter};
    for (const int cut : {300, 1500, 2900}) {
        sim::Faults f = late(1500, 1);
        f.lateAnswerCutTo = cut;
        rows << LineFault{"partial late answer of " + QByteArray::number(cut) + " bytes", f};
    }
    sim::Faults echo;
    echo.lateEchoMs = 1000;
    echo.lateEchoCount = 1;
    rows << LineFault{"late echo", echo};
    rows << LineFault{"bursts every 2.9 s", {}, 2900};
    rows << LineFault{"bursts every 3.1 s", {}, 3100};
    rows << LineFault{"bursts every 2.9 s, 1.5 s late", late(1500, -1), 2900};
    rows << LineFault{"bursts every 3.1 s, 1.5 s late", late(1500, -1), 3100};
    // The same 30 bytes each time, as from a device that reports its state.
    const QByteArray state = "BABBLE 0123456789 BABBLE 01234";
    rows << LineFault{"bursts every 1.0 s", {}, 1000, false, state, false};
    rows << LineFault{"bursts every 0.85 s", {}, 850, false, state, false};
    rows << LineFault{"MS07 every 1.0 s", {}, 1000, false, "MS07", false};
    // A meter that sends again its answer to the position asked for before,
    // at the terminator and of the right length, then its own answer; or one
    // that always answers with what it owed the request before.
    sim::Faults copy;
    copy.copyFirstMs = 1500;
    copy.copyFirstCount = 1;
    rows << LineFault{"a copy of the answer before, its own 1.5 s later", copy};
    copy.copyFirstCount = -1;
    rows << LineFault{"copies of an old answer, its own 1.5 s later", copy};
    sim::Faults behind;
    behind.oneAnswerBehind = true;
    rows << LineFault{"one answer behind", behind};
    rows << LineFault{"continuous babble", {}, 0, true};
    sim::Faults unplug;
    unplug.unplugAfterBytes = 1500;
    rows << LineFault{"unplugged mid-read", unplug};
    return rows;
}

Q_DECLARE_METATYPE(LineFault)

class TestInStep : public QObject
{
    Q_OBJECT

    // The fault starts with the read or archive, and babble ends after the
    // first read: a line that never falls silent fails every read.
    static void start(sim::SimulatedInstrument &instrument, const LineFault &fault)
    {
        instrument.setFaults(fault.faults);
        if (fault.burstEveryMs > 0)
            instrument.setBursts(fault.burstEveryMs, fault.burst.isEmpty() ? 30 : int(fault.burst.size()), fault.burst);
        if (fault.babble)
            instrument.startBabble();
    }

    // The boxes shown, without the receive buffer's warnings, which a line
    // that outruns the reads draws as it always has.
    static QStringList shownBoxes(const QStringList &texts)
    {
        QStringList shown;
        for (const QString &t : texts) {
            if (!t.endsWith(" is out of bounds..."))
                shown << t;
        }
        return shown;
    }

    static void outcome(const char *kind, int right, int failed, int wrong)
    {
        qInfo("OUTCOME %s | %s | right %d | failed with the box %d | wrong %d", kind, QTest::currentDataTag(), right,
              failed, wrong);
    }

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
        const sim::Mode mode = sat ? sim::Mode::Sat : sim::Mode::Tv;
        const QList<int> positions = sat ? QList<int>{5, 7, 12, 33} : QList<int>{3, 4, 10, 61};
        const QString failure = sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode";
        const bool healthy = fault.name == "healthy";

        rig.instrument->clearLogs();
        start(*rig.instrument, fault);
        int right = 0;
        int failed = 0;
        int wrong = 0;
        QList<qint64> toCommand;
        for (const int position : positions) {
            const qsizetype boxesBefore = rig.boxes.texts.size();
            const qsizetype sentBefore = rig.instrument->received().size();
            QElapsedTimer clock;
            clock.start();
            std::optional<QByteArray> response;
            if (sat) {
                const session::ReadResult<protocol::SatView> view = rig.session->readSatRecord(position);
                if (view)
                    response = view->response;
            } else {
                const session::ReadResult<protocol::TvView> view = rig.session->readTvRecord(position);
                if (view)
                    response = view->response;
            }
            const qint64 took = clock.elapsed();
            if (fault.babble) {
                rig.instrument->stopBabble();
                // Each of the five attempts gives up after 10 s without a quiet drain tick.
                if (position == positions.first())
                    QVERIFY2(took >= 5 * 10000 && took < 5 * (10000 + 1500), qPrintable(QString::number(took)));
            }
            qInfo("READ %s | memory %02d | %s | %lld ms", QTest::currentDataTag(), position,
                  !response                                     ? "failed"
                      : *response == rig.stored(mode, position) ? "right"
                                                                : "wrong",
                  took);
            const QStringList shown = shownBoxes(rig.boxes.texts.mid(boxesBefore));
            if (!response) {
                ++failed;
                QCOMPARE(shown, QStringList{failure});
            } else if (*response == rig.stored(mode, position)) {
                ++right;
                QCOMPARE(shown, QStringList{});
            } else {
                ++wrong;
                qWarning("memory %02d: %lld bytes, not its own", position, qsizetype(response->size()));
            }
            if (healthy) {
                const QList<qint64> times = rig.instrument->receivedTimes().mid(sentBefore);
                if (!times.isEmpty())
                    toCommand << times.first() - clock.msecsSinceReference();
            }
        }
        rig.instrument->setBursts(0, 0);
        outcome("reads", right, failed, wrong);
        QCOMPARE(wrong, 0);
        if (healthy) {
            // One attempt per read, each after the profile's one drain tick.
            QByteArray commands;
            for (const int position : positions)
                commands += QByteArray("MS") + QByteArray::number(position).rightJustified(2, '0') + "\r";
            QCOMPARE(rig.instrument->received(), commands);
            QCOMPARE(right, positions.size());
            checkTimes("call to command", toCommand, sat ? 50 : 1000);
        }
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
            start(*rig.instrument, fault);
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
        outcome("archive", right, failed, wrong);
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
