#include "files/recordfile.h"
#include "session/instrumentsession.h"
#include "support/apptest.h"
#include "support/archiverun.h"
#include "support/checktimes.h"
#include "support/instep.h"
#include "support/sessionrig.h"
#include "support/virtualline.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// The reads of a row on virtual time, with the instrument's own waits, as
// runReads takes them.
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

// The rows of the in-step table (support/linefaults.h), each as back-to-back
// reads through the session and as an archive through the main window, at
// the line rate with the exchange's real waits, on virtual time: every read
// must give the bytes the meter stored for its own position, or fail with the
// mode's box; never another position's record, a splice or stray bytes. A few
// rows run over a pseudo-terminal as well, in real time, and must send the
// same bytes at the same times as on virtual time.
class TestInStep : public QObject
{
    Q_OBJECT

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

    static sim::Config pacedMeter()
    {
        sim::Config config;
        config.switchMs = 20;
        config.paced = true;
        return config;
    }

    // What each read of a row sends and when, to the millisecond, where the row pins it.
    // A record is 2919 bytes, 507 ms at the line rate: a response wait that
    // starts at t ends on the first 50 ms response tick after t + 507.
    static QStringList expectedTimelines(bool sat, const QByteArray &row)
    {
        const QList<int> p = inStepPositions(sat);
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

        // The waits of an exchange, to derive the rows below by.
        const int drainTick = sat ? 50 : 1000;
        const int echoTick = sat ? 50 : 100;
        const int giveUp = 22 * 50;
        const int tail = 250;
        const int quiet = 3000;
        // The first 50 ms response tick at or after ms since a terminator.
        const auto onTick = [](int ms) { return (ms + 49) / 50 * 50; };
        // A record at the line rate, and what a response wait sees of it whole.
        const int record = 507;
        const int recordSeen = onTick(record);
        // From one doubtful attempt's command to the next's, when its answer comes at once.
        const int cycle = echoTick + recordSeen + tail + quiet;
        const auto attempts = [&](int position, const QList<int> &commands) {
            QStringList sent;
            for (const int at : commands)
                sent << ms(position) + "@" + QString::number(at) + " \\r@" + QString::number(at + echoTick);
            return sent.join(u' ');
        };
        // Five attempts, each as long as the one before.
        const auto fiveAttempts = [&](int position, int first, int step) {
            return attempts(position, {first, first + step, first + 2 * step, first + 3 * step, first + 4 * step});
        };

        // Still inside the response wait, so every read stays in step.
        if (row == "0.5 s late, every attempt" || (sat && row.startsWith("bursts every 2.9 s") && !row.contains("late"))
            || (sat && row == "bursts every 3.1 s"))
            return {inStep(p[0]), inStep(p[1]), inStep(p[2]), inStep(p[3])};
        // Each attempt gives up 22 ticks after its terminator; its answer, 1.5 s
        // behind it, is seen whole by the drain (at 2050, or at the drain's tick
        // 1000 ms after the give-up in TV), 3 s of quiet follow: every attempt
        // fails. The next read begins while the fifth answer comes in.
        if (row == "1.5 s late, every attempt") {
            const int seen = sat ? 1500 + recordSeen : giveUp + drainTick;
            const int step = echoTick + seen + quiet;
            const int next = seen - giveUp + quiet;
            return {fiveAttempts(p[0], drainTick, step), fiveAttempts(p[1], next, step), fiveAttempts(p[2], next, step),
                    fiveAttempts(p[3], next, step)};
        }
        // The first attempt gives up, the second command goes out 3 s later;
        // its terminator is answered at once and the late answer runs right
        // behind it (two records, 1014 ms), the tail takes both in: a candidate
        // of twice the length, which the next two attempts outvote.
        if (row == "4.2 s late, once") {
            const int second = drainTick + echoTick + giveUp + quiet;
            const int third = second + echoTick + onTick(2 * record) + tail + quiet;
            return {attempts(p[0], {drainTick, second, third, third + cycle}), confirmed(p[1]), inStep(p[2]),
                    inStep(p[3])};
        }
        // Each answer comes 4.2 s after its terminator, inside the next
        // attempt's response wait, and is taken whole at the first response
        // tick behind it; the first attempt of the first read gives up, that
        // of each later read takes the answer still owed, a copy. Two agreeing
        // answers confirm, at the third attempt.
        if (row == "4.2 s late, every attempt") {
            // The commands of a read whose owed answer comes at owedAt since its
            // start (none: negative), and when the next read's comes.
            const auto lateRead = [&](int position, int owedAt) {
                QList<int> commands{owedAt < 0 ? drainTick : quiet};
                int terminator = commands.last() + echoTick;
                int arrives = owedAt;
                int end = terminator + giveUp;
                for (int attempt = 1;; ++attempt) {
                    if (arrives >= 0)
                        end = terminator + onTick(arrives - terminator + record) + tail;
                    if (attempt == 3)
                        break;
                    arrives = terminator + 4200;
                    commands << end + quiet;
                    terminator = commands.last() + echoTick;
                }
                return std::pair{attempts(position, commands), terminator + 4200 - end};
            };
            QStringList timelines;
            int owedAt = -1;
            for (const int position : p) {
                const auto [sent, next] = lateRead(position, owedAt);
                timelines << sent;
                owedAt = next;
            }
            return timelines;
        }
        // The second attempt, 3 s after the give-up, takes its own answer as
        // the candidate; the late one, 6.1 s (7.1 s) after the call, keeps the
        // third drain busy until it is seen whole (6650, or the drain's second
        // tick at 8100 in TV), the third attempt confirms.
        if (row == "6.0 s late, once") {
            const int second = drainTick + echoTick + giveUp + quiet;
            const int third = (sat ? 6100 + recordSeen : second + echoTick + recordSeen + tail + 2 * drainTick) + quiet;
            return {attempts(p[0], {drainTick, second, third}), confirmed(p[1]), inStep(p[2]), inStep(p[3])};
        }
        // As once, but the second attempt's own answer is late too: its wait
        // gives up, and the late answers land in drains (6.1 s and 15.7 s after
        // the call in SAT, seen at the next 50 ms tick) or in response waits
        // (10.25 s and 20.1 s), where two agreeing ones confirm. In TV the drain's
        // 1000 ms ticks meet the next late answer before 3 s of quiet, twice.
        // Pinned for the first read only: the later ones hang on answers owed
        // from the read before that fall due on the very tick a wait gives up.
        if (row == "6.0 s late, every attempt") {
            const int second = drainTick + echoTick + giveUp + quiet;
            if (sat)
                return {attempts(p[0],
                                 {drainTick, second, 6100 + recordSeen + quiet, 10250 + recordSeen + tail + quiet,
                                  15700 + recordSeen + quiet})};
            // Busy at the drain's ticks 7400, 8400, then 11400, 12400; 21800, 22800, then 25800, 26800.
            return {attempts(p[0], {drainTick, second, 12400 + quiet, 15500 + giveUp + quiet, 26800 + quiet})};
        }
        // The cut answer, 1.5 s after the first terminator, keeps the drain
        // busy until its last byte (300 bytes take 53 ms at the line rate) is
        // seen at the next 50 ms tick, or at the drain's first 1000 ms tick in
        // TV; the second attempt's answer is the candidate, the third confirms.
        if (row.startsWith("partial late answer of ")) {
            const int bytes = row.mid(23).split(' ').first().toInt();
            const int cutSeen
                = sat ? onTick(1600 + (bytes * 1000 + 5759) / 5760) : drainTick + echoTick + giveUp + drainTick;
            return {attempts(p[0], {drainTick, cutSeen + quiet, cutSeen + quiet + cycle}), confirmed(p[1]),
                    inStep(p[2]), inStep(p[3])};
        }
        // The echo, 1 s late, gives the first command up after 7 echo ticks;
        // the second goes out after one drain tick (two in TV, where the late
        // echo lands in the first), the meter refuses the doubled command with
        // 3 bytes and the late echo follows (SAT), so the response wait gives
        // up 21 ticks after the last bytes; the answer owed to that terminator
        // keeps every later read doubtful for the 30 s the ledger waits for it.
        if (row == "late echo") {
            const int second = drainTick + 7 * echoTick + (sat ? 1 : 2) * drainTick;
            const int lastBytes = sat ? drainTick + 1000 + 50 : second + echoTick + 50;
            const int third = lastBytes + 21 * 50 + quiet;
            return {ms(p[0]) + "@" + QString::number(drainTick) + " " + attempts(p[0], {second, third, third + cycle}),
                    confirmed(p[1]), confirmed(p[2]), confirmed(p[3])};
        }
        // The copy comes at the terminator and is taken whole, with its tail,
        // as a candidate; the real answer, 1.5 s after the terminator, keeps the
        // drain busy until it is seen (at 2050, or at the drain's second tick
        // 2800 ms after the terminator in TV), then two attempts confirm.
        // Nothing was asked before the first read: no copy there.
        const int ownSeen = sat ? 1500 + recordSeen : recordSeen + tail + 2 * drainTick;
        if (row == "a copy of the answer before, its own 1.5 s later") {
            const int second = drainTick + echoTick + ownSeen + quiet;
            return {inStep(p[0]), attempts(p[1], {drainTick, second, second + cycle}), confirmed(p[2]), inStep(p[3])};
        }
        // A copy at every terminator: each candidate is a copy whose real
        // answer went untaken, so none stands and all five attempts fail; the
        // next read starts while the fifth's real answer comes in.
        if (row == "copies of an old answer, its own 1.5 s later") {
            const int step = echoTick + ownSeen + quiet;
            const int next = ownSeen - recordSeen - tail + quiet;
            return {inStep(p[0]), fiveAttempts(p[1], drainTick, step), fiveAttempts(p[2], next, step),
                    fiveAttempts(p[3], next, step)};
        }
        // The first terminator gets the directory's 405 bytes (70 ms), the
        // response wait gives up 21 ticks after they are seen, the drain resets
        // them at its first tick and the second attempt gets the first one's
        // record, in step. From then on each first answer is a copy of the
        // read before: a candidate with its tail, then two that agree.
        if (row == "one answer behind") {
            const int directorySeen = drainTick + echoTick + onTick(70);
            const int second = directorySeen + 21 * 50 + 2 * drainTick;
            const int copyEnd = drainTick + echoTick + recordSeen + tail;
            const int afterCopy = copyEnd + quiet;
            return {attempts(p[0], {drainTick, second}), attempts(p[1], {drainTick, afterCopy, afterCopy + cycle}),
                    attempts(p[2], {quiet, quiet + cycle, quiet + 2 * cycle}),
                    attempts(p[3], {quiet, quiet + cycle, quiet + 2 * cycle})};
        }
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
        SessionRig rig(sat, pacedMeter());
        QVERIFY(rig.ready);
        RealLine real(rig);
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
            // Babble runs on the meter's own clock, not on the program's ticks: where
            // it falls silent against them is a matter of chance on a real line, so
            // the quiet that ends a drain may begin up to one 50 ms tick earlier or
            // later there than on virtual time.
            const bool babble = fault.babble;
            checkAgreement(what.constData(), onPty.sentTimes[i], onVirtual.sentTimes[i], babble ? 50 : 5,
                           babble ? 90 : 40);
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
        rig.dialogs.folder = parent.path();
        bool faulted = false;
        meter.onWrite = [&](QByteArrayView bytes) {
            if (faulted || bytes != third)
                return;
            faulted = true;
            startFault(meter, fault);
        };
        runArchive(f);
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
