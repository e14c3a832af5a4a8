#include "serial/porttable.h"
#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/checktimes.h"
#include "support/hostmeter.h"
#include "support/instep.h"
#include "support/shorttimings.h"

#include <QElapsedTimer>
#include <QTest>

#include <map>
#include <memory>

using serial::Link;

namespace {
// A piece of what the meter received, and when its first byte should arrive,
// in ms after the first piece.
struct Piece
{
    QByteArray bytes;
    int ms;
};
using Timeline = QList<Piece>;

// The session of the Windows program on its own serial port (the system's,
// COM1 to COM126), with the simulated meter on COM1: found, switched to a
// mode and with its directory read unless told otherwise.
struct WineRig
{
    explicit WineRig(HostMeter::Options options = {}, const serial::Timings &timings = shortSwitchTimings())
        : meter(1, options)
        , session(std::make_unique<session::InstrumentSession>(timings, serial::systemPortName, boxes))
    {}

    bool ready(bool sat)
    {
        if (!meter.served() || session->findInstrument([](int) {}) != Link::SearchResult::Found)
            return false;
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? session->switchToSat(none) : session->switchToTv(none);
        return bool(session->readDirectory());
    }

    QByteArray stored(sim::Mode mode, int position) const { return meter.stored(mode, position); }

    BoxRecorder boxes;
    HostMeter meter;
    HostMeter *instrument = &meter;
    std::unique_ptr<session::InstrumentSession> session;
};
}

Q_DECLARE_METATYPE(Timeline)
Q_DECLARE_METATYPE(serial::Link::SearchResult)

// The Windows build of the program's search, mode switches and reads, under
// Wine, on its own Win32 port: the simulated meter is on this machine's side,
// on a pseudo-terminal that Wine names COMn (tests/host/meterhost).
class TestWinMeter : public QObject
{
    Q_OBJECT

private slots:
    // The search over COM1 to COM126 with the program's own waits: a probe of
    // 300 ms, three of 300 + 100 ms on a port that does not answer.
    void search_data()
    {
        QTest::addColumn<QList<int>>("silent");
        QTest::addColumn<int>("foundOn");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("meter on COM1") << QList<int>{} << 1 << 300 << 1300;
        QTest::newRow("meter on COM126, every port before it missing") << QList<int>{} << 126 << 300 << 1300;
        QTest::newRow("a silent port on COM3 before the meter on COM57")
            << QList<int>{3} << 57 << 3 * 400 + 300 << 3 * 400 + 1300;
    }

    void search()
    {
        QFETCH(QList<int>, silent);
        QFETCH(int, foundOn);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        std::map<int, std::unique_ptr<HostMeter>> meters;
        meters[foundOn] = std::make_unique<HostMeter>(foundOn, HostMeter::Options{});
        for (int n : silent)
            meters[n] = std::make_unique<HostMeter>(n, HostMeter::Options{20, true, true});
        for (const auto &[n, meter] : meters)
            QVERIFY2(meter->served(), qPrintable(QString::number(n)));

        BoxRecorder boxes;
        session::InstrumentSession session(serial::Timings(), serial::systemPortName, boxes);
        QList<int> tried;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(session.findInstrument([&](int n) { tried << n; }), Link::SearchResult::Found);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= minMs && took < maxMs, qPrintable(QString::number(took)));
        QVERIFY(session.link().portOpen());
        QCOMPARE(tried.size(), foundOn);
        QCOMPARE(tried.last(), foundOn);
        QCOMPARE(meters[foundOn]->received(), QByteArray("\r"));
        for (int n : silent)
            QCOMPARE(meters[n]->received(), QByteArray("\r\r\r"));
        QVERIFY(boxes.texts.isEmpty());
    }

    // The mode switches with the program's own waits, the directory read that
    // follows them and a record read, timed on the meter's side of the line.
    void modeSwitch_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<Timeline>("timeline");
        QTest::addColumn<QList<int>>("directory");
        QTest::addColumn<int>("position");
        // The directory request follows the switch's settle wait and the
        // exchange's first drain tick; its terminator one echo tick later.
        QTest::newRow("SAT: 15000 ms, then 300 ms")
            << true << Timeline{{"rS\r", 0}, {"\r", 15000}, {"MS?", 15000 + 300 + 50}, {"\r", 15350 + 50}}
            << QList<int>{0, 1, 2, 5, 7, 12, 33, 98} << 5;
        QTest::newRow("TV: 2 x 5000 ms, then 300 ms")
            << false
            << Timeline{{"rT\r", 0}, {"\r", 10000}, {"PW0\r", 10000}, {"MS?", 10000 + 300 + 1000}, {"\r", 11300 + 100}}
            << QList<int>{0, 3, 4, 10, 61} << 3;
    }

    void modeSwitch()
    {
        QFETCH(bool, sat);
        QFETCH(Timeline, timeline);
        QFETCH(QList<int>, directory);
        QFETCH(int, position);
        WineRig rig(HostMeter::Options{4000, true, false}, serial::Timings());
        QVERIFY(rig.meter.served());
        QCOMPARE(rig.session->findInstrument([](int) {}), Link::SearchResult::Found);
        rig.meter.clearLogs();

        QElapsedTimer clock;
        clock.start();
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? rig.session->switchToSat(none) : rig.session->switchToTv(none);
        QCOMPARE(rig.session->readDirectory().value, directory);
        QByteArrayList pieces;
        for (const Piece &p : std::as_const(timeline))
            pieces << p.bytes;
        const QList<qint64> at = arrivalTimes(rig.meter, pieces, clock.msecsSinceReference());
        QVERIFY2(at.size() == pieces.size(), rig.meter.received().toPercentEncoding().constData());
        checkTimes("call to the switch", {at[0]}, 0);
        for (qsizetype i = 1; i < at.size(); ++i)
            checkTimes(pieces[i].toPercentEncoding().constData(), {at[i] - at[0]}, timeline[i].ms);

        // The record: one command after one drain tick of the mode, and the bytes the meter keeps.
        rig.meter.clearLogs();
        clock.start();
        QByteArray response;
        if (sat) {
            const session::ReadResult<protocol::SatView> record = rig.session->readSatRecord(position);
            QVERIFY(record);
            response = record->response;
        } else {
            const session::ReadResult<protocol::TvView> record = rig.session->readTvRecord(position);
            QVERIFY(record);
            response = record->response;
        }
        const QByteArray command = "MS0" + QByteArray::number(position);
        const QList<qint64> sent = arrivalTimes(rig.meter, {command, "\r"}, clock.msecsSinceReference());
        QVERIFY2(sent.size() == 2, rig.meter.received().toPercentEncoding().constData());
        checkTimes("call to command", {sent[0]}, sat ? 50 : 1000);
        QCOMPARE(response, rig.stored(sat ? sim::Mode::Sat : sim::Mode::Tv, position));
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    // The cable pulled in the middle of a record: the read fails with the
    // mode's box alone and gives no record. The handle stays open on the gone
    // device; a search closes it and finds nothing there.
    void unplugged_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::newRow("SAT") << true;
        QTest::newRow("TV") << false;
    }

    void unplugged()
    {
        QFETCH(bool, sat);
        WineRig rig;
        QVERIFY(rig.ready(sat));
        startFault(rig.meter, *lineFault("unplugged mid-read"));
        const session::Failure failure
            = sat ? rig.session->readSatRecord(5).failure : rig.session->readTvRecord(3).failure;
        QCOMPARE(failure, session::Failure::Exchange);
        QCOMPARE(rig.boxes.texts, QStringList{sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode"});
        QVERIFY(rig.session->link().portOpen());
        QCOMPARE(rig.session->findInstrument([](int) {}), Link::SearchResult::NoPort);
        QVERIFY(!rig.session->link().portOpen());
    }

    // Rows of the in-step table: late answers and babbling lines, the quicker of them.
    void reads_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<LineFault>("fault");
        const QList<QByteArray> both{"healthy", "0.5 s late, every attempt", "1.5 s late, once",
                                     "partial late answer of 1500 bytes", "one answer behind"};
        // In TV these take a minute or more, as they do on Linux.
        const QList<QByteArray> satOnly{"bursts every 2.9 s", "continuous babble"};
        for (const bool sat : {true, false}) {
            for (const QByteArray &name : sat ? both + satOnly : both)
                QTest::newRow(qPrintable(QString("%1, %2").arg(sat ? "SAT" : "TV", QString::fromLatin1(name))))
                    << sat << lineFault(name).value();
        }
    }

    void reads()
    {
        QFETCH(bool, sat);
        QFETCH(LineFault, fault);
        WineRig rig;
        QVERIFY(rig.ready(sat));
        readInStep(rig, sat, fault);
    }
};

QTEST_GUILESS_MAIN(TestWinMeter)
#include "tst_winmeter.moc"
