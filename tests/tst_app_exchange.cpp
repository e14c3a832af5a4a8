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
        QTest::newRow("SAT timing") << true;
        QTest::newRow("TV timing") << false;
    }

    void answersAtOnce()
    {
        QFETCH(bool, sat);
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
        // At least one drain tick, one echo tick and one response tick.
        const int floor = profile.drainTickMs + profile.echoTickMs + profile.responseTickMs;
        QVERIFY2(took >= floor - 5 && took < floor + 1500, qPrintable(QString::number(took)));
    }

    void silentInstrument_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<bool>("listLoaded");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::newRow("SAT, no list yet") << true << false << QStringList{};
        QTest::newRow("SAT, list loaded") << true << true << QStringList{"ERROR Reading SAT-mode."};
        QTest::newRow("TV, list loaded") << false << true << QStringList{"ERROR Reading TV-mode"};
    }

    void silentInstrument()
    {
        QFETCH(bool, sat);
        QFETCH(bool, listLoaded);
        QFETCH(QStringList, expectedBoxes);
        connectTo();
        setFaults([](sim::Faults &f) { f.silent = true; });
        BoxRecorder boxes;
        form->ListLoaded = listLoaded;
        form->setEnabled(false);
        form->setStatus("Reading SAT-mode...");
        const serial::TimingProfile &profile = sat ? serial::SatTiming : serial::TvTiming;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!form->ExchangeCommand(profile, "MS?", protocol::DirectoryLength));
        const qint64 took = clock.elapsed();
        // Five attempts, each one drain tick and seven echo ticks; the
        // terminator is never sent.
        QCOMPARE(instrument->received(), QByteArray("MS?MS?MS?MS?MS?"));
        const int expected = 5 * (profile.drainTickMs + 7 * profile.echoTickMs);
        QVERIFY2(took >= expected - 20 && took < expected + 1500, qPrintable(QString::number(took)));
        QCOMPARE(boxes.texts, expectedBoxes);
        QCOMPARE(form->status(), QString());
        QVERIFY(form->isEnabled());
        QCOMPARE(form->link.ComBufPointer, 0);
    }

    void shortResponseIsRetried()
    {
        connectTo();
        setFaults([](sim::Faults &f) { f.stopAfterBytes = 300; });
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
