#include "app/form1.h"
#include "protocol/directory.h"
#include "support/apptest.h"
#include "support/siminstrument_fixture.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

class TestAppExchange : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimInstrumentFixture> ports;
    std::unique_ptr<TForm1> form;
    sim::SimulatedInstrument *instrument = nullptr;

    void connectTo(const sim::Config &config = {})
    {
        ports = std::make_unique<SimInstrumentFixture>();
        instrument = &ports->add(1, config);
        form = std::make_unique<TForm1>();
        form->FindInstrument();
        QVERIFY(form->link.portOpen());
        instrument->clearLogs();
    }

    void setFaults(const std::function<void(sim::Faults &)> &change)
    {
        sim::Faults f = instrument->faults();
        change(f);
        instrument->setFaults(f);
    }

private slots:
    void cleanup()
    {
        form.reset();
        ports.reset();
    }

    void answersAtOnce_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<int>("leastMs");
        // One drain tick, one echo tick and one response tick.
        QTest::newRow("SAT timing") << true << 50 + 50 + 50;
        QTest::newRow("TV timing") << false << 1000 + 100 + 50;
    }

    void answersAtOnce()
    {
        QFETCH(bool, sat);
        QFETCH(int, leastMs);
        connectTo();
        const serial::TimingProfile &profile = sat ? serial::SatTiming : serial::TvTiming;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(form->ExchangeCommand(profile, "MS?", protocol::DirectoryLength));
        const qint64 took = clock.elapsed();
        QCOMPARE(instrument->received(), QByteArray("MS?\r"));
        QCOMPARE(form->link.ComBufPointer, 0);
        const QByteArrayView response = form->link.response();
        QVERIFY(response.size() >= protocol::DirectoryLength);
        QCOMPARE(form->link.ComBuf[size_t(response.size())], '\0');
        QVERIFY(protocol::parseDirectory(response).has_value());
        QVERIFY2(took >= leastMs - 5 && took < leastMs + 1500, qPrintable(QString::number(took)));
    }

    // The wire timing of an exchange that never gets its response, against the
    // figures of the two timing profiles.
    void unansweredCommand_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<bool>("echoes");
        QTest::addColumn<bool>("listLoaded");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::addColumn<int>("firstMs");  // the call's start to the first command
        QTest::addColumn<int>("periodMs"); // one command to the next
        QTest::addColumn<int>("echoMs");   // a command to its terminator
        QTest::addColumn<int>("lastMs");   // the last bytes sent to the call's end
        const QStringList sat{"ERROR Reading SAT-mode."};
        const QStringList tv{"ERROR Reading TV-mode"};
        // Silent: each attempt is one drain tick and the seven echo ticks after
        // which the echo wait gives up; the terminator is never sent.
        QTest::newRow("SAT, silent, no list yet")
            << true << false << false << QStringList{} << 50 << 50 + 7 * 50 << -1 << 7 * 50;
        QTest::newRow("SAT, silent, list loaded")
            << true << false << true << sat << 50 << 50 + 7 * 50 << -1 << 7 * 50;
        QTest::newRow("TV, silent") << false << false << true << tv << 1000 << 1000 + 7 * 100 << -1 << 7 * 100;
        // Echo without response: one drain tick, the echo tick that finds the
        // echo, and the 22 response ticks after which the response wait gives up.
        QTest::newRow("SAT, echo without response")
            << true << true << true << sat << 50 << 50 + 50 + 22 * 50 << 50 << 22 * 50;
        QTest::newRow("TV, echo without response")
            << false << true << true << tv << 1000 << 1000 + 100 + 22 * 50 << 100 << 22 * 50;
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
        connectTo();
        setFaults([&](sim::Faults &f) {
            f.silent = !echoes;
            f.stopAfterBytes = 0;
        });
        BoxRecorder boxes;
        form->ListLoaded = listLoaded;
        form->setEnabled(false);
        form->setStatus("Reading SAT-mode...");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!form->ExchangeCommand(sat ? serial::SatTiming : serial::TvTiming, "MS?", protocol::DirectoryLength));
        const qint64 end = clock.elapsed();

        // Five attempts, each the command and, once it is echoed, the terminator.
        const QByteArrayList attempt = echoes ? QByteArrayList{"MS?", "\r"} : QByteArrayList{"MS?"};
        QByteArrayList pieces;
        for (int i = 0; i < 5; ++i)
            pieces += attempt;
        const QList<qint64> at = arrivalTimes(*instrument, pieces, clock.msecsSinceReference());
        QVERIFY2(!at.isEmpty(), instrument->received().toPercentEncoding().constData());
        QList<qint64> periods;
        QList<qint64> echoWaits;
        for (qsizetype i = attempt.size(); i < at.size(); i += attempt.size())
            periods << at[i] - at[i - attempt.size()];
        for (qsizetype i = 1; echoes && i < at.size(); i += 2)
            echoWaits << at[i] - at[i - 1];
        checkTimes("first command", {at.first()}, firstMs);
        checkTimes("command to command", periods, periodMs);
        if (echoes)
            checkTimes("command to terminator", echoWaits, echoMs);
        checkTimes("last bytes to the end", {end - at.last()}, lastMs);

        QCOMPARE(boxes.texts, expectedBoxes);
        QCOMPARE(form->status(), QString());
        QVERIFY(form->isEnabled());
        QCOMPARE(form->link.ComBufPointer, 0);
    }

    void shortResponseIsRetried()
    {
        connectTo();
        // One byte short of the directory's 405.
        setFaults([](sim::Faults &f) { f.stopAfterBytes = 404; });
        // Once the first attempt has sent its terminator, the instrument heals.
        QTimer heal;
        connect(&heal, &QTimer::timeout, this, [&] {
            if (instrument->received().contains('\r')) {
                setFaults([](sim::Faults &f) { f.stopAfterBytes = -1; });
                heal.stop();
            }
        });
        heal.start(5);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(form->ExchangeCommand(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QCOMPARE(instrument->received(), QByteArray("MS?\rMS?\r"));
        // The short attempt gives up 21 response ticks after its last bytes.
        QVERIFY(clock.elapsed() >= 21 * 50);
        QVERIFY(protocol::parseDirectory(form->link.response()).has_value());
    }

    void leftoverInputIsDrained()
    {
        connectTo();
        // A late answer to an earlier command is still arriving when the call starts.
        instrument->startBabble();
        QTimer::singleShot(400, [this] { instrument->stopBabble(); });
        QTest::qWait(50);
        form->link.ComBufPointer = 0;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(form->ExchangeCommand(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(instrument->received(), QByteArray("MS?\r"));
        QVERIFY(protocol::parseDirectory(form->link.response()).has_value());
    }

    void extraBytesWithTheEchoAreDropped()
    {
        connectTo();
        setFaults([](sim::Faults &f) { f.extraAfterEcho = "#JUNK#"; });
        QVERIFY(form->ExchangeCommand(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(!form->link.response().contains("#JUNK#"));
        QVERIFY(protocol::parseDirectory(form->link.response()).has_value());
    }

    void longerResponseKeepsItsTail()
    {
        connectTo();
        setFaults([](sim::Faults &f) { f.burstBytes = 600; });
        QVERIFY(form->ExchangeCommand(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(form->link.response().size() >= 600);
        QCOMPARE(form->link.ComBuf[size_t(form->link.response().size())], '\0');
    }

    void noPortGivesFiveBoxes()
    {
        ports = std::make_unique<SimInstrumentFixture>();
        form = std::make_unique<TForm1>();
        BoxRecorder boxes;
        form->ListLoaded = true;
        QVERIFY(!form->ExchangeCommand(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QStringList expected(5, "ERROR, No commport.");
        expected << "ERROR Reading SAT-mode.";
        QCOMPARE(boxes.texts, expected);
    }
};

QTEST_MAIN(TestAppExchange)
#include "tst_app_exchange.moc"
