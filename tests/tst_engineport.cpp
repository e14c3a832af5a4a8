/*
 * Drives a real InstrumentSession over a simulated port in the same process and compares what it
 * reads with the memory of the simulator's own engine. A test calls connectTo first, then
 * findInstrument, then switches to SAT or TV where it reads, and only then asks for the directory
 * or a record. The session owns the port, while the test keeps a plain pointer to it for looking
 * up the expected values.
 */
#include "session/instrumentsession.h"
#include "sim/engineport.h"
#include "support/boxrecorder.h"
#include "support/shorttimings.h"

#include <QElapsedTimer>
#include <QTest>

using serial::Link;

// The simulated meter inside the program, as the demo runs it where there are
// no pseudo-terminals: the program's own search, switches and reads on it.
class TestEnginePort : public QObject
{
    Q_OBJECT

    BoxRecorder boxes;
    // Borrowed from the session, so it is valid only as long as that session; connectTo sets both
    // together.
    sim::EnginePort *port = nullptr;
    std::unique_ptr<session::InstrumentSession> session;

    void connectTo(const sim::Config &config, int portNumber = 1)
    {
        auto own = std::make_unique<sim::EnginePort>(config, portNumber);
        port = own.get();
        session = std::make_unique<session::InstrumentSession>(shortSwitchTimings(), std::move(own), boxes);
    }

    static sim::Config quickMeter(bool paced = false)
    {
        sim::Config c;
        c.switchMs = 20;
        c.paced = paced;
        return c;
    }

    // The indices come out ascending, the order readDirectory has to match.
    QList<int> occupied(sim::Mode mode)
    {
        QList<int> positions;
        const auto &memory = port->engine().memory(mode).positions;
        for (int i = 0; i < int(memory.size()); ++i) {
            if (memory[size_t(i)])
                positions << i;
        }
        return positions;
    }

private slots:
    void searchFindsTheMeterAtItsPortOnly()
    {
        // With the meter at port 3 the search must try 1, 2 and 3 in turn and stop there.
        connectTo(quickMeter(), 3);
        QList<int> tried;
        QCOMPARE(session->findInstrument([&](int n) { tried << n; }), Link::SearchResult::Found);
        QCOMPARE(tried, (QList<int>{1, 2, 3}));
        QVERIFY(session->portOpen());
        QVERIFY(boxes.texts.isEmpty());
    }

    void readsTheDirectoryAndARecord_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::newRow("SAT") << true;
        QTest::newRow("TV") << false;
    }

    void readsTheDirectoryAndARecord()
    {
        QFETCH(bool, sat);
        connectTo(quickMeter());
        QCOMPARE(session->findInstrument([](int) {}), Link::SearchResult::Found);
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? session->switchToSat(none) : session->switchToTv(none);
        const auto directory = session->readDirectory();
        QVERIFY(directory);
        const QList<int> expected = occupied(sat ? sim::Mode::Sat : sim::Mode::Tv);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(*directory, expected);
        const int position = expected.back();
        if (sat) {
            const auto record = session->readSatRecord(position);
            QVERIFY(record);
            QCOMPARE(record->memoryNumber, position);
        } else {
            const auto record = session->readTvRecord(position);
            QVERIFY(record);
            QCOMPARE(record->memoryNumber, position);
        }
        QVERIFY(boxes.texts.isEmpty());
    }

    // What the meter sends arrives no faster than 57600 baud 8N1 carries it.
    void pacedAtTheLineRate()
    {
        connectTo(quickMeter(true));
        QCOMPARE(session->findInstrument([](int) {}), Link::SearchResult::Found);
        session->switchToSat({[] {}, [](bool) {}});
        const int position = occupied(sim::Mode::Sat).front();
        const qsizetype bytes = port->engine().recordResponse(position, 0).size();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(session->readSatRecord(position));
        // 8N1 takes ten bits a byte, so 57600 baud carry 5760 bytes a second: 576 bytes need at
        // least 100 ms. Only the lower bound is checked, so a slow machine cannot fail it.
        QVERIFY2(clock.elapsed() >= bytes * 1000 / 5760, qPrintable(QString::number(clock.elapsed())));
    }

    void unpluggedMidReadIsGone()
    {
        sim::Config config = quickMeter();
        config.faults.unplugAfterBytes = 200;
        connectTo(config);
        QCOMPARE(session->findInstrument([](int) {}), Link::SearchResult::Found);
        session->switchToSat({[] {}, [](bool) {}});
        QVERIFY(!session->readSatRecord(occupied(sim::Mode::Sat).front()));
        // Closed first, so that the open below is a new attempt on port 1 and not one on a port
        // still held.
        session->closePort();
        QCOMPARE(port->open(1), serial::OpenResult::Missing);
    }
};

QTEST_MAIN(TestEnginePort)
#include "tst_engineport.moc"
