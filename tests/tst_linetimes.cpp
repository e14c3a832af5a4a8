#include "session/instrumentsession.h"
#include "support/checktimes.h"
#include "support/virtualline.h"

#include <QTest>

using serial::Link;

// Every sequence of waits and writes of the line, tick for tick, on virtual
// time with the instrument's own waits: the search with its probes, the mode
// switches, the exchange's drain, echo and response attempts, the silent
// meter and closing. Times are in ms from the start of the call under test.
class TestLineTimes : public QObject
{
    Q_OBJECT

    // A session found at COM1 and switched to the mode, with its directory read.
    static void ready(VirtualLine &line, bool sat)
    {
        QCOMPARE(line.session->findInstrument([](int) {}), Link::SearchResult::Found);
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? line.session->switchToSat(none) : line.session->switchToTv(none);
        QVERIFY(line.session->readDirectory());
        line.port->clearLogs();
    }

    static QString sent(const VirtualLine &line, qint64 since)
    {
        return timeline(line.port->received(), line.port->receivedTimes(), since);
    }

private slots:
    void search_data()
    {
        QTest::addColumn<int>("portNumber");
        // The lone carriage return first answered with the prompt; 0: none is.
        QTest::addColumn<int>("promptAt");
        QTest::addColumn<QString>("probes");
        QTest::addColumn<int>("took");
        QTest::addColumn<int>("found");
        // Each probe is a carriage return, then 300 ms, then 100 ms more when no '>' came.
        QTest::newRow("COM1, prompt at the first probe") << 1 << 1 << "\\r@0" << 300 << 1;
        QTest::newRow("COM1, prompt at the second probe") << 1 << 2 << "\\r@0 \\r@400" << 700 << 1;
        QTest::newRow("COM1, prompt at the third probe") << 1 << 3 << "\\r@0 \\r@400 \\r@800" << 1100 << 1;
        // A port that opens but does not answer costs 1.2 s, a number without a port nothing.
        QTest::newRow("COM1, no prompt") << 1 << 0 << "\\r@0 \\r@400 \\r@800" << 1200 << 0;
        QTest::newRow("COM3, prompt at the first probe") << 3 << 1 << "\\r@0" << 300 << 3;
    }

    void search()
    {
        QFETCH(int, portNumber);
        QFETCH(int, promptAt);
        QFETCH(QString, probes);
        QFETCH(int, took);
        QFETCH(int, found);
        sim::Config config;
        config.faults.silent = promptAt == 0;
        config.faults.promptFromCarriageReturn = promptAt;
        VirtualLine line(config, {}, portNumber);
        QList<qint64> triedAt;
        const Link::SearchResult result = line.session->findInstrument([&](int) { triedAt << line.pacer.now(); });
        QCOMPARE(result, found ? Link::SearchResult::Found : Link::SearchResult::NotFound);
        QCOMPARE(sent(line, 0), probes);
        QCOMPARE(line.pacer.now(), took);
        // The numbers before the meter's are tried at once; after a port
        // without the meter, every other number is tried when its probes are done.
        QCOMPARE(triedAt.size(), found ? found : 126);
        QCOMPARE(triedAt.mid(0, portNumber), QList<qint64>(portNumber, 0));
        if (!found)
            QCOMPARE(triedAt.last(), 1200);
        QCOMPARE(line.link().receiving(), bool(found));
    }

    // With a mode chosen, a repeated search waits 300 ms before the directory is read again.
    void settleAfterSearch()
    {
        VirtualLine line;
        ready(line, true);
        const qint64 start = line.pacer.now();
        QCOMPARE(line.session->findInstrument([](int) {}), Link::SearchResult::Found);
        line.session->settleAfterSearch();
        QVERIFY(line.session->readDirectory());
        QCOMPARE(sent(line, start), "\\r@0 MS?@650 \\r@700");
    }

    void switches_data()
    {
        QTest::addColumn<bool>("sat");
        // A wait started by a handler inside the switch's waits; 0: none.
        QTest::addColumn<int>("nestedAt");
        QTest::addColumn<int>("nestedMs");
        QTest::addColumn<QString>("writes");
        QTest::addColumn<int>("emptied");
        QTest::addColumn<int>("took");
        // 15000 ms, the closing carriage return, 300 ms.
        QTest::newRow("SAT") << true << 0 << 0 << "rS\\r@0 \\r@15000" << 15000 << 15300;
        // One timer serves every wait: the inner wait's end ends the outer one too, earlier or later.
        QTest::newRow("SAT, a shorter wait nested") << true << 1000 << 500 << "rS\\r@0 \\r@1500" << 1500 << 1800;
        QTest::newRow("SAT, a longer wait nested") << true << 14000 << 3000 << "rS\\r@0 \\r@17000" << 17000 << 17300;
        // Two waits of 5000 ms, "\r" and "PW0\r", 300 ms.
        QTest::newRow("TV") << false << 0 << 0 << "rT\\r@0 \\rPW0\\r@10000" << 10000 << 10300;
        // A wait nested in the first cuts only that one short.
        QTest::newRow("TV, a wait nested in the first")
            << false << 1000 << 500 << "rT\\r@0 \\rPW0\\r@6500" << 6500 << 6800;
        QTest::newRow("TV, a wait nested in the second")
            << false << 6000 << 500 << "rT\\r@0 \\rPW0\\r@6500" << 6500 << 6800;
    }

    void switches()
    {
        QFETCH(bool, sat);
        QFETCH(int, nestedAt);
        QFETCH(int, nestedMs);
        QFETCH(QString, writes);
        QFETCH(int, emptied);
        QFETCH(int, took);
        VirtualLine line;
        QCOMPARE(line.session->findInstrument([](int) {}), Link::SearchResult::Found);
        line.port->clearLogs();
        const qint64 start = line.pacer.now();
        if (nestedAt > 0)
            line.pacer.at(start + nestedAt, [&] { line.link().Delay(nestedMs); });
        qint64 emptiedAt = -1;
        qint64 closedAt = -1;
        const session::SwitchSteps steps{[&] { emptiedAt = line.pacer.now() - start; },
                                         [&](bool) { closedAt = line.pacer.now() - start; }};
        sat ? line.session->switchToSat(steps) : line.session->switchToTv(steps);
        QCOMPARE(sent(line, start), writes);
        QCOMPARE(emptiedAt, emptied);
        QCOMPARE(closedAt, emptied);
        QCOMPARE(line.pacer.now() - start, took);
    }

    void exchange_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("writes");
        QTest::addColumn<int>("took");
        QTest::addColumn<bool>("read");
        // In step: one drain tick, the echo within one echo tick, the response
        // on the first 50 ms tick after it has come at the line rate (405
        // bytes in 70 ms, 2919 in 507 ms).
        QTest::newRow("SAT, directory") << true << -1 << "" << "MS?@50 \\r@100" << 200 << true;
        QTest::newRow("SAT, record") << true << 5 << "" << "MS05@50 \\r@100" << 650 << true;
        QTest::newRow("TV, directory") << false << -1 << "" << "MS?@1000 \\r@1100" << 1200 << true;
        QTest::newRow("TV, record") << false << 3 << "" << "MS03@1000 \\r@1100" << 1650 << true;
        // Bytes behind the echo in the same read are dropped at the count reset.
        QTest::newRow("SAT, bytes behind the echo")
            << true << 5 << "extra after echo" << "MS05@50 \\r@100" << 650 << true;
        // A silent meter: five attempts of one drain tick and seven echo ticks.
        QTest::newRow("SAT, silent meter") << true << 5 << "silent"
                                           << "MS05@50 MS05@450 MS05@850 MS05@1250 MS05@1650" << 2000 << false;
        QTest::newRow("TV, silent meter") << false << 3 << "silent"
                                          << "MS03@1000 MS03@2700 MS03@4400 MS03@6100 MS03@7800" << 8500 << false;
        // A response cut at 1000 bytes (174 ms at the line rate): each attempt
        // gives up 21 response ticks after the tick that saw its last bytes;
        // the next drain finds the count left over, resets it after one tick
        // and waits one more.
        QTest::newRow("SAT, short response") << true << 5 << "short"
                                             << "MS05@50 \\r@100 MS05@1450 \\r@1500 MS05@2850 \\r@2900 MS05@4250 "
                                                "\\r@4300 MS05@5650 \\r@5700"
                                             << 6950 << false;
        QTest::newRow("TV, short response") << false << 3 << "short"
                                            << "MS03@1000 \\r@1100 MS03@4350 \\r@4450 MS03@7700 \\r@7800 MS03@11050 "
                                               "\\r@11150 MS03@14400 \\r@14500"
                                            << 15750 << false;
    }

    void exchange()
    {
        QFETCH(bool, sat);
        QFETCH(int, position);
        QFETCH(QString, fault);
        QFETCH(QString, writes);
        QFETCH(int, took);
        QFETCH(bool, read);
        sim::Config config;
        config.paced = true;
        VirtualLine line(config);
        ready(line, sat);
        sim::Faults faults;
        faults.silent = fault == "silent";
        faults.extraAfterEcho = fault == "extra after echo" ? "xyz" : "";
        faults.stopAfterBytes = fault == "short" ? 1000 : -1;
        line.port->setFaults(faults);
        const qint64 start = line.pacer.now();
        bool ok = false;
        if (position < 0)
            ok = bool(line.session->readDirectory());
        else if (sat)
            ok = bool(line.session->readSatRecord(position));
        else
            ok = bool(line.session->readTvRecord(position));
        QCOMPARE(ok, read);
        QCOMPARE(sent(line, start), writes);
        QCOMPARE(line.pacer.now() - start, took);
        QCOMPARE(line.boxes.texts,
                 read ? QStringList{} : QStringList{sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode"});
    }

    // The wire timing of a read that never gets its response, against the
    // figures of the two timing profiles.
    void unansweredCommand_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<bool>("echoes");
        QTest::addColumn<bool>("listLoaded");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::addColumn<int>("firstMs"); // the call's start to the first command
        QTest::addColumn<int>("periodMs"); // one command to the next
        QTest::addColumn<int>("echoMs"); // a command to its terminator
        QTest::addColumn<int>("lastMs"); // the last bytes sent to the call's end
        const QStringList sat{"ERROR Reading SAT-mode."};
        const QStringList tv{"ERROR Reading TV-mode"};
        // Silent: each attempt is one drain tick and the seven echo ticks after
        // which the echo wait gives up. The terminator is never sent, so no
        // answer can be on its way: 2.0 s in SAT, 8.5 s in TV.
        QTest::newRow("SAT, silent, no list yet")
            << true << false << false << QStringList{} << 50 << 50 + 7 * 50 << -1 << 7 * 50;
        QTest::newRow("SAT, silent, list loaded") << true << false << true << sat << 50 << 50 + 7 * 50 << -1 << 7 * 50;
        QTest::newRow("TV, silent") << false << false << true << tv << 1000 << 1000 + 7 * 100 << -1 << 7 * 100;
        // Echo without response: the echo tick that finds the echo, the 22
        // response ticks after which the response wait gives up, and the 3 s
        // of quiet before the next attempt.
        QTest::newRow("SAT, echo without response")
            << true << true << true << sat << 50 << 50 + 22 * 50 + 3000 << 50 << 22 * 50;
        QTest::newRow("TV, echo without response")
            << false << true << true << tv << 1000 << 100 + 22 * 50 + 3000 << 100 << 22 * 50;
    }

    void unansweredCommand()
    {
        QFETCH(bool, sat);
        QFETCH(bool, echoes);
        QFETCH(bool, listLoaded);
        QFETCH(QStringList, expectedBoxes);
        QFETCH(int, firstMs);
        QFETCH(int, periodMs);
        QFETCH(int, echoMs);
        QFETCH(int, lastMs);
        VirtualLine line;
        QCOMPARE(line.session->findInstrument([](int) {}), Link::SearchResult::Found);
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? line.session->switchToSat(none) : line.session->switchToTv(none);
        if (listLoaded)
            QVERIFY(line.session->readDirectory());
        QCOMPARE(line.session->listLoaded(), listLoaded);
        sim::Faults faults;
        faults.silent = !echoes;
        faults.stopAfterBytes = 0;
        line.port->setFaults(faults);
        line.port->clearLogs();
        const qint64 start = line.pacer.now();
        // The TV directory read starts by forgetting the list; a record read does not.
        const bool read = sat ? bool(line.session->readDirectory()) : bool(line.session->readTvRecord(3));
        QVERIFY(!read);

        // Five attempts, each the command and, once it is echoed, the terminator.
        const QString command = sat ? "MS?" : "MS03";
        QStringList attempts;
        qint64 at = firstMs;
        for (int i = 0; i < 5; ++i, at += periodMs)
            attempts << command + '@' + QString::number(at) + (echoes ? " \\r@" + QString::number(at + echoMs) : "");
        QCOMPARE(sent(line, start), attempts.join(u' '));
        const qint64 lastSent = at - periodMs + (echoes ? echoMs : 0);
        QCOMPARE(line.pacer.now() - start - lastSent, lastMs);
        QCOMPARE(line.boxes.texts, expectedBoxes);
        QVERIFY(line.link().received().isEmpty());
    }

    // On the way out a port that is open is closed after 300 ms; without one nothing waits.
    void closing_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("took");
        QTest::newRow("port open") << true << 300;
        QTest::newRow("no port") << false << 0;
    }

    void closing()
    {
        QFETCH(bool, open);
        QFETCH(int, took);
        VirtualLine line;
        QCOMPARE(line.session->findInstrument([](int) {}), Link::SearchResult::Found);
        if (!open)
            line.session->closePort();
        const qint64 start = line.pacer.now();
        bool openDuringWait = false;
        line.pacer.at(start + took - 1, [&] { openDuringWait = line.session->portOpen(); });
        line.session->shutDown();
        QCOMPARE(line.pacer.now() - start, took);
        QCOMPARE(openDuringWait, open);
        QVERIFY(!line.session->portOpen());
    }
};

QTEST_GUILESS_MAIN(TestLineTimes)
#include "tst_linetimes.moc"
