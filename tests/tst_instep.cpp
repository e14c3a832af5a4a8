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
