#include "files/recordfile.h"
#include "session/instrumentsession.h"
#include "support/apptest.h"
#include "support/archiverun.h"
#include "support/checktimes.h"
#include "support/sessionrig.h"
#include "support/virtualline.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// What the line does to the meter's answers. Each row of the table below runs
// back-to-back reads of different positions, or an archive, at the line rate
// with the exchange's real waits, on virtual time: every read must give the
// bytes the meter stored for its own position, or fail with the mode's box;
// never another position's record, a splice or stray bytes. A few rows run
// over a pseudo-terminal as well, in real time, and must send the same bytes
// at the same times as on virtual time.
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

// The fault starts with the reads or at the archive's third position, on
// either meter; babble ends after the first read: a line that never falls
// silent fails every read.
template<class Meter>
static void startFault(Meter &meter, const LineFault &fault)
{
    meter.setFaults(fault.faults);
    if (fault.burstEveryMs > 0)
        meter.setBursts(fault.burstEveryMs, fault.burst.isEmpty() ? 30 : int(fault.burst.size()), fault.burst);
    if (fault.babble)
        meter.startBabble();
}

// The reads of a row as either line runs them: the meter, the session on it
// with the mode chosen and the directory read, and the line's clock.
class PtyLine
{
public:
    PtyLine(bool sat, const sim::Config &config)
        : m_rig(sat, config)
    {}

    bool ready() const { return m_rig.ready; }
    session::InstrumentSession &session() { return *m_rig.session; }
    QStringList boxes() const { return m_rig.boxes.texts; }
    void start(const LineFault &fault) { startFault(*m_rig.instrument, fault); }
    void stopBabble() { m_rig.instrument->stopBabble(); }
    void stopBursts() { m_rig.instrument->setBursts(0, 0); }
    // The event loop runs idle for ms.
    static void idle(int ms) { QTest::qWait(ms); }
    void clearLogs() { m_rig.instrument->clearLogs(); }
    QByteArray received() const { return m_rig.instrument->received(); }
    QList<qint64> receivedTimes() const { return m_rig.instrument->receivedTimes(); }
    // On the clock of receivedTimes().
    static qint64 now()
    {
        QElapsedTimer clock;
        clock.start();
        return clock.msecsSinceReference();
    }
    QByteArray stored(sim::Mode mode, int position) { return m_rig.stored(mode, position); }

private:
    SessionRig m_rig;
};

// The same on virtual time, with the instrument's own waits.
class VirtualReads
{
public:
    VirtualReads(bool sat, const sim::Config &config)
        : m_line(config)
    {
        session::InstrumentSession &s = *m_line.session;
        if (s.findInstrument([](int) {}) != serial::Link::SearchResult::Found)
            return;
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? s.switchToSat(none) : s.switchToTv(none);
        m_ready = bool(s.readDirectory());
    }

    bool ready() const { return m_ready; }
    session::InstrumentSession &session() { return *m_line.session; }
    QStringList boxes() const { return m_line.boxes.texts; }
    void start(const LineFault &fault) { startFault(*m_line.port, fault); }
    void stopBabble() { m_line.port->stopBabble(); }
    void stopBursts() { m_line.port->setBursts(0, 0); }
    void idle(int ms) { m_line.pacer.idle(ms); }
    void clearLogs() { m_line.port->clearLogs(); }
    QByteArray received() const { return m_line.port->received(); }
    QList<qint64> receivedTimes() const { return m_line.port->receivedTimes(); }
    qint64 now() const { return m_line.pacer.now(); }
    QByteArray stored(sim::Mode mode, int position) { return m_line.stored(mode, position); }

private:
    VirtualLine m_line;
    bool m_ready = false;
};

// What the reads of a row gave, and what the program sent during each read:
// every byte with its time after the read's call.
struct ReadsRun
{
    int right = 0;
    int failed = 0;
    int wrong = 0;
    // Reads that showed other boxes than their outcome's.
    int otherBoxes = 0;
    QList<qint64> took;
    QList<QByteArray> sent;
    QList<QList<qint64>> sentTimes;

    QString timeline(qsizetype read) const { return ::timeline(sent[read], sentTimes[read]); }
};

class TestInStep : public QObject
{
    Q_OBJECT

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

    // Every row in both modes, or the rows named.
    static void table(const QList<QByteArray> &only = {})
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<LineFault>("fault");
        for (const bool sat : {true, false}) {
            for (const LineFault &f : lineFaults()) {
                if ((!sat && !f.tv) || (!only.isEmpty() && !only.contains(f.name)))
                    continue;
                QTest::newRow(qPrintable(QString("%1, %2").arg(sat ? "SAT" : "TV", QString::fromLatin1(f.name))))
                    << sat << f;
            }
        }
    }

    // The four reads of a row on either line; fails the test on a read that
    // shows other boxes than its outcome's.
    template<class Line>
    static ReadsRun runReads(Line &line, bool sat, const LineFault &fault)
    {
        ReadsRun run;
        const sim::Mode mode = sat ? sim::Mode::Sat : sim::Mode::Tv;
        const QString failure = sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode";
        line.clearLogs();
        line.start(fault);
        for (const int position : positions(sat)) {
            const qsizetype boxesBefore = line.boxes().size();
            const qsizetype sentBefore = line.received().size();
            const qint64 called = line.now();
            std::optional<QByteArray> response;
            if (sat) {
                const session::ReadResult<protocol::SatView> view = line.session().readSatRecord(position);
                if (view)
                    response = view->response;
            } else {
                const session::ReadResult<protocol::TvView> view = line.session().readTvRecord(position);
                if (view)
                    response = view->response;
            }
            run.took << line.now() - called;
            // The babble stops after the first read, and the program's idle
            // ticks take in what it sent last: how much that is would
            // otherwise hang on where the real line's tick stood.
            if (fault.babble) {
                line.stopBabble();
                line.idle(100);
            }
            run.sent << line.received().mid(sentBefore);
            QList<qint64> times = line.receivedTimes().mid(sentBefore);
            for (qint64 &t : times)
                t -= called;
            run.sentTimes << times;
            const QByteArray stored = line.stored(mode, position);
            qInfo("READ %s | memory %02d | %s | %lld ms | %s", QTest::currentDataTag(), position,
                  !response                 ? "failed"
                      : *response == stored ? "right"
                                            : "wrong",
                  run.took.last(), qPrintable(run.timeline(run.sent.size() - 1)));
            const QStringList shown = shownBoxes(line.boxes().mid(boxesBefore));
            const QStringList outcomeBoxes = response ? QStringList{} : QStringList{failure};
            if (shown != outcomeBoxes) {
                ++run.otherBoxes;
                qWarning("memory %02d: boxes %s", position, qPrintable(shown.join(" / ")));
            }
            if (!response) {
                ++run.failed;
            } else if (*response == stored) {
                ++run.right;
            } else {
                ++run.wrong;
                qWarning("memory %02d: %lld bytes, not its own", position, qsizetype(response->size()));
            }
        }
        line.stopBursts();
        return run;
    }

    static QList<int> positions(bool sat) { return sat ? QList<int>{5, 7, 12, 33} : QList<int>{3, 4, 10, 61}; }

    static sim::Config pacedMeter()
    {
        sim::Config config;
        config.switchMs = 20;
        config.paced = true;
        return config;
    }

    // The outcome every row must have, on either line.
    static void checkOutcome(const ReadsRun &run, bool sat, const LineFault &fault)
    {
        outcome("reads", run.right, run.failed, run.wrong);
        QCOMPARE(run.wrong, 0);
        QCOMPARE(run.otherBoxes, 0);
        if (fault.babble) {
            // Each of the five attempts gives up after 10 s without a quiet drain tick.
            QVERIFY2(run.took.first() >= 5 * 10000 && run.took.first() < 5 * (10000 + 1500),
                     qPrintable(QString::number(run.took.first())));
        }
        if (fault.name == "healthy") {
            // One attempt per read: the command after the profile's one drain tick.
            QCOMPARE(run.right, 4);
            for (qsizetype i = 0; i < run.sent.size(); ++i) {
                const int position = positions(sat)[i];
                QCOMPARE(run.sent[i], "MS" + QByteArray::number(position).rightJustified(2, '0') + "\r");
            }
        }
    }

    // What each read of a row sends and when, to the millisecond, where the row pins it.
    // A record is 2919 bytes, 507 ms at the line rate: a response wait that
    // starts at t ends on the first 50 ms response tick after t + 507.
    static QStringList expectedTimelines(bool sat, const QByteArray &row)
    {
        const QList<int> p = positions(sat);
        const auto ms = [](int position) { return "MS" + QString::number(position).rightJustified(2, u'0'); };
        // One drain tick (50 or 1000 ms), the echo within one echo tick (50 or 100 ms).
        const auto inStep
            = [&](int position) { return sat ? ms(position) + "@50 \\r@100" : ms(position) + "@1000 \\r@1100"; };
        // A doubtful line: 3 s of quiet before the command, one echo tick, the
        // response, 250 ms of quiet behind it, and a second attempt that agrees.
        const auto confirmed = [&](int position) {
            return sat ? ms(position) + "@3000 \\r@3050 " + ms(position) + "@6850 \\r@6900"
                       : ms(position) + "@3000 \\r@3100 " + ms(position) + "@6900 \\r@7000";
        };
        if (row == "healthy" || row == "0.5 s late, once")
            return {inStep(p[0]), inStep(p[1]), inStep(p[2]), inStep(p[3])};
        // The first attempt's response wait gives up after 22 silent ticks
        // (at 1200 or 2200 ms); the late answer keeps the drain busy until its
        // end (2107 or 3107 ms) is seen, 3 s of quiet follow; the next answer
        // is the candidate, the one after it confirms it. It was not the first
        // terminator's, so the next read is confirmed too.
        if (row == "1.5 s late, once") {
            const QString first = sat
                ? ms(p[0]) + "@50 \\r@100 " + ms(p[0]) + "@5150 \\r@5200 " + ms(p[0]) + "@9000 \\r@9050"
                : ms(p[0]) + "@1000 \\r@1100 " + ms(p[0]) + "@6200 \\r@6300 " + ms(p[0]) + "@10100 \\r@10200";
            return {first, confirmed(p[1]), inStep(p[2]), inStep(p[3])};
        }
        // Five drains of 10 s each without a quiet tick send nothing; then
        // the babble stops, and its last run, taken in by the idle ticks, is
        // as long as an answer that no command asked for: the next read is
        // confirmed.
        if (row == "continuous babble")
            return {QString(), confirmed(p[1])};
        // Unplugged behind 1500 bytes: what follows goes nowhere.
        if (row == "unplugged mid-read")
            return {inStep(p[0]), QString(), QString(), QString()};
        return {};
    }

    // Every wait of an exchange is a whole number of 50 ms, in both modes; a
    // terminator follows its command after a whole number of echo ticks.
    static void checkTickGrid(const ReadsRun &run, bool sat)
    {
        const int echoTick = sat ? 50 : 100;
        for (qsizetype read = 0; read < run.sent.size(); ++read) {
            const QByteArray &bytes = run.sent[read];
            const QList<qint64> &times = run.sentTimes[read];
            qint64 commandAt = -1;
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                QVERIFY2(times[i] % 50 == 0, qPrintable(run.timeline(read)));
                if (bytes[i] != '\r') {
                    commandAt = times[i];
                } else {
                    QVERIFY2(commandAt >= 0 && times[i] > commandAt && (times[i] - commandAt) % echoTick == 0,
                             qPrintable(run.timeline(read)));
                }
            }
        }
    }

private slots:
    void reads_data() { table(); }

    void reads()
    {
        QFETCH(bool, sat);
        QFETCH(LineFault, fault);
        VirtualReads line(sat, pacedMeter());
        QVERIFY(line.ready());
        const ReadsRun run = runReads(line, sat, fault);
        checkOutcome(run, sat, fault);
        if (QTest::currentTestFailed())
            return;
        checkTickGrid(run, sat);
        const QStringList expected = expectedTimelines(sat, fault.name);
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(run.timeline(i), expected[i]);
        // The silent meter of an unplugged line: five attempts of one drain
        // tick and seven echo ticks, 2.0 s in SAT and 8.5 s in TV.
        if (fault.name == "unplugged mid-read")
            QCOMPARE(run.took.mid(1), QList<qint64>(3, sat ? 2000 : 8500));
    }

    // The rows that show the two pacers agree: the same reads over a
    // pseudo-terminal in real time send the same bytes as on virtual time,
    // each at its virtual time within the real line's tolerance.
    void realLine_data() { table({"healthy", "0.5 s late, once", "continuous babble", "unplugged mid-read"}); }

    void realLine()
    {
        QFETCH(bool, sat);
        QFETCH(LineFault, fault);
        PtyLine real(sat, pacedMeter());
        QVERIFY(real.ready());
        const ReadsRun onPty = runReads(real, sat, fault);
        checkOutcome(onPty, sat, fault);
        VirtualReads virtualLine(sat, pacedMeter());
        QVERIFY(virtualLine.ready());
        const ReadsRun onVirtual = runReads(virtualLine, sat, fault);
        QCOMPARE(onPty.right, onVirtual.right);
        QCOMPARE(onPty.failed, onVirtual.failed);
        for (qsizetype i = 0; i < onVirtual.sent.size(); ++i) {
            QCOMPARE(onPty.sent[i], onVirtual.sent[i]);
            const QByteArray what = "read " + QByteArray::number(i + 1);
            checkAgreement(what.constData(), onPty.sentTimes[i], onVirtual.sentTimes[i]);
        }
    }

    // The fault starts when the archive asks for its third position.
    void archive_data() { table(); }

    void archive()
    {
        QFETCH(bool, sat);
        QFETCH(LineFault, fault);
        sim::VirtualPacer pacer{QDateTime(QDate(2027, 1, 4), QTime(9, 30), QTimeZone::utc())};
        auto port = std::make_unique<sim::EnginePort>(pacedMeter(), 1, &pacer);
        sim::EnginePort &meter = *port;
        AppRig rig(serial::Timings{}, std::move(port), pacer);
        sat ? rig.chooseSat() : rig.chooseTv();
        windows::TForm1 &f = *rig.form1;
        QStringList listed;
        for (int i = 0; i < child<QComboBox>(&f, "ComboBox1")->count(); ++i)
            listed << child<QComboBox>(&f, "ComboBox1")->itemText(i);
        QVERIFY(listed.size() >= 4);
        // Set once the command has come in, before its terminator, which starts the answer.
        const QByteArray third = QByteArray("MS") + listed[2].toLatin1();
        QTemporaryDir parent;
        FolderDialog dialog;
        dialog.folder = parent.path();
        bool faulted = false;
        meter.onWrite = [&](QByteArrayView bytes) {
            if (faulted || bytes != third)
                return;
            faulted = true;
            startFault(meter, fault);
        };
        runArchive(f, dialog);
        QVERIFY(faulted);
        meter.stopBabble();
        meter.setBursts(0, 0);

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
            const QByteArray stored
                = meter.engine().memory(sat ? sim::Mode::Sat : sim::Mode::Tv).record(record->position);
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
