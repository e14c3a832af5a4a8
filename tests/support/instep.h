#pragma once

#include "session/instrumentsession.h"
#include "support/checktimes.h"
#include "support/linefaults.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <optional>

// The boxes shown, without the receive buffer's warnings, which a line that
// outruns the reads draws as it always has.
inline QStringList shownBoxes(const QStringList &texts)
{
    QStringList shown;
    for (const QString &t : texts) {
        if (!t.endsWith(" is out of bounds..."))
            shown << t;
    }
    return shown;
}

inline void lineFaultOutcome(const char *kind, int right, int failed, int wrong)
{
    qInfo("OUTCOME %s | %s | right %d | failed with the box %d | wrong %d", kind, QTest::currentDataTag(), right,
          failed, wrong);
}

// The positions each row reads, back to back.
inline QList<int> inStepPositions(bool sat)
{
    return sat ? QList<int>{5, 7, 12, 33} : QList<int>{3, 4, 10, 61};
}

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

// The four reads of a row on a line: the session on it found, switched to the
// mode and with its directory read (line.session(), line.boxes()), the meter
// (start(fault), stopBabble(), stopBursts(), clearLogs(), received(),
// receivedTimes(), stored(mode, position)) and the line's clock (now(), and
// idle(ms), the event loop idle so long).
template<class Line>
ReadsRun runReads(Line &line, bool sat, const LineFault &fault)
{
    ReadsRun run;
    const sim::Mode mode = sat ? sim::Mode::Sat : sim::Mode::Tv;
    const QString failure = sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode";
    line.clearLogs();
    line.start(fault);
    for (const int position : inStepPositions(sat)) {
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
        // ticks take in what it sent last: how much that is would otherwise
        // hang on where the real line's tick stood.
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

// The outcome every row must have, on any line: right, or failed with the
// mode's box, never wrong.
inline void checkOutcome(const ReadsRun &run, bool sat, const LineFault &fault)
{
    lineFaultOutcome("reads", run.right, run.failed, run.wrong);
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
            const int position = inStepPositions(sat)[i];
            QCOMPARE(run.sent[i], "MS" + QByteArray::number(position).rightJustified(2, '0') + "\r");
        }
    }
}

// A rig of the real line as runReads takes it, in real time: `rig.session`,
// `rig.boxes`, `rig.instrument` (received(), receivedTimes() in this
// process's clock, clearLogs(), setFaults(), startBabble(), stopBabble(),
// setBursts()) and `rig.stored(mode, position)`.
template<class Rig>
class RealLine
{
public:
    explicit RealLine(Rig &rig)
        : m_rig(rig)
    {}

    session::InstrumentSession &session() { return *m_rig.session; }
    QStringList boxes() const { return m_rig.boxes.texts; }
    void start(const LineFault &fault) { startFault(*m_rig.instrument, fault); }
    void stopBabble() { m_rig.instrument->stopBabble(); }
    void stopBursts() { m_rig.instrument->setBursts(0, 0); }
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
    Rig &m_rig;
};

// Back-to-back reads of four positions with the fault on a real line, with
// the outcome every row must have; a healthy line sends each command after
// the profile's one drain tick.
template<class Rig>
void readInStep(Rig &rig, bool sat, const LineFault &fault)
{
    RealLine<Rig> line(rig);
    const ReadsRun run = runReads(line, sat, fault);
    checkOutcome(run, sat, fault);
    if (QTest::currentTestFailed() || fault.name != "healthy")
        return;
    QList<qint64> toCommand;
    for (const QList<qint64> &times : run.sentTimes)
        toCommand << times.first();
    checkTimes("call to command", toCommand, sat ? 50 : 1000);
}
