#include "support/apptest.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

namespace {
// A piece of what an instrument received, and when its first byte should
// arrive, in ms after the first piece that instrument received.
struct Piece
{
    int port;
    QByteArray bytes;
    int ms;
};
using Timeline = QList<Piece>;
}

Q_DECLARE_METATYPE(Timeline)

// The fixed waits of the search, the mode switches and the shutdown at their
// real length, watched on the wire of an instrument paced at the line rate.
class TestAppRealtime : public QObject
{
    Q_OBJECT

private slots:
    void fixedWaits_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Timeline>("timeline");
        // The directory request follows the switch's settle wait and the
        // exchange's first drain tick; its terminator one echo tick later.
        QTest::newRow("SAT switch: 15000 ms, then 300 ms")
            << "sat" << Timeline{{1, "rS\r", 0}, {1, "\r", 15000}, {1, "MS?", 15000 + 300 + 50}, {1, "\r", 15350 + 50}};
        QTest::newRow("TV switch: 2 x 5000 ms, then 300 ms") << "tv"
                                                             << Timeline{{1, "rT\r", 0},
                                                                         {1, "\r", 10000},
                                                                         {1, "PW0\r", 10000},
                                                                         {1, "MS?", 10000 + 300 + 1000},
                                                                         {1, "\r", 11300 + 100}};
        // A silent port gets three probes of 300 + 100 ms. The instrument on
        // the next number answers the first, the search ends 300 ms later, and
        // Search waits 300 ms more before the directory read in TV mode.
        QTest::newRow("search with TV chosen: probes of 300 + 100 ms, then 300 ms")
            << "search"
            << Timeline{
                   {1, "\r", 0},         {1, "\r", 400}, {1, "\r", 800}, {2, "\r", 0}, {2, "MS?", 300 + 300 + 1000},
                   {2, "\r", 1600 + 100}};
    }

    void fixedWaits()
    {
        QFETCH(QString, action);
        QFETCH(Timeline, timeline);
        sim::Config config;
        config.paced = true;
        if (action == "search")
            config.switchMs = 50;
        serial::Timings timings;
        // The search row times the search, not the TV switch before it.
        if (action == "search")
            timings.tvSwitchMs = 75;
        AppRig rig(timings, config);
        if (action == "search") {
            rig.chooseTv();
            rig.setFaults([](sim::Faults &f) { f.silent = true; });
            rig.ports.add(2, config);
        }
        rig.instrument->clearLogs();

        QElapsedTimer clock;
        clock.start();
        if (action == "sat")
            rig.chooseSat();
        else if (action == "tv")
            rig.chooseTv();
        else
            child<QAction>(rig.form1.get(), "Search1")->trigger();
        const qint64 total = clock.elapsed();

        qint64 lastArrival = -1;
        for (int port : {1, 2}) {
            QByteArrayList pieces;
            QList<int> expected;
            for (const Piece &p : std::as_const(timeline)) {
                if (p.port == port) {
                    pieces << p.bytes;
                    expected << p.ms;
                }
            }
            if (pieces.isEmpty())
                continue;
            const sim::SimulatedInstrument &instrument = rig.ports.at(port);
            const QList<qint64> at = arrivalTimes(instrument, pieces, clock.msecsSinceReference());
            QVERIFY2(at.size() == pieces.size(), instrument.received().toPercentEncoding().constData());
            for (qsizetype i = 1; i < at.size(); ++i)
                checkTimes(pieces[i].toPercentEncoding().constData(), {at[i] - at[0]}, expected[i]);
            if (port == timeline.last().port)
                lastArrival = at.last();
        }
        // The directory's 405 bytes at 5760 bytes per second follow the terminator.
        const qint64 read = total - lastArrival;
        QVERIFY2(read >= 405 * 1000 / 5760 && read < 2000, qPrintable(QString::number(read)));
        QVERIFY(child<QComboBox>(rig.form1.get(), "ComboBox1")->count() > 0);
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    void closingWaitsWithThePortOpen_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("port open: 300 ms") << true << 300;
        QTest::newRow("no port: at once") << false << 0;
    }

    void closingWaitsWithThePortOpen()
    {
        QFETCH(bool, portOpen);
        QFETCH(int, waitMs);
        SimInstrumentFixture ports;
        if (portOpen)
            ports.add(1);
        QElapsedTimer clock;
        bool openLate = false;
        {
            MainWindowOn main(ports);
            main.form.FindInstrument();
            QCOMPARE(main.session.portOpen(), portOpen);
            // Only runs if the window still waits 250 ms into its destruction.
            QTimer::singleShot(250, &main.session, [&] { openLate = main.session.portOpen(); });
            clock.start();
        }
        checkTimes("closing", {clock.elapsed()}, waitMs);
        QCOMPARE(openLate, portOpen);
    }
};

QTEST_MAIN(TestAppRealtime)
#include "tst_app_realtime.moc"
