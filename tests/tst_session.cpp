#include "protocol/directory.h"
#include "protocol/record.h"
#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/checktimes.h"
#include "support/shorttimings.h"
#include "support/siminstrument_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(session::Failure)

// The instrument session over a pseudo-terminal with the simulated instrument,
// and no window at all: the exchange, the mode switches, the directory and the
// record reads.
class TestSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimInstrumentFixture> ports;
    std::unique_ptr<session::InstrumentSession> session;
    sim::SimulatedInstrument *instrument = nullptr;
    BoxRecorder boxes;

    void connectTo(const sim::Config &config = quickInstrument(), const serial::Timings &timings = shortSwitchTimings())
    {
        ports = std::make_unique<SimInstrumentFixture>();
        instrument = &ports->add(1, config);
        session = std::make_unique<session::InstrumentSession>(timings, ports->table(), boxes);
        QCOMPARE(session->findInstrument([](int) {}), serial::Link::SearchResult::Found);
        instrument->clearLogs();
    }

    static sim::Config quickInstrument()
    {
        sim::Config c;
        c.switchMs = 20;
        return c;
    }

    void setFaults(const std::function<void(sim::Faults &)> &change)
    {
        sim::Faults f = instrument->faults();
        change(f);
        instrument->setFaults(f);
    }

    void switchTo(protocol::Mode mode)
    {
        const session::SwitchSteps none{[] {}, [](bool) {}};
        if (mode == protocol::Mode::Sat)
            session->switchToSat(none);
        else
            session->switchToTv(none);
    }

    serial::Link &link() { return session->link(); }

    // Nothing when the read gave a value.
    template<class T>
    static std::optional<session::Failure> whyFailed(const session::ReadResult<T> &result)
    {
        if (result)
            return std::nullopt;
        return result.failure;
    }

private slots:
    void init() { boxes = BoxRecorder(); }

    void cleanup()
    {
        session.reset();
        ports.reset();
    }

    void answersAtOnce_data()
    {
        QTest::addColumn<bool>("sat");
        // One drain tick, one echo tick and one response tick at least.
        QTest::addColumn<int>("floorMs");
        QTest::newRow("SAT timing") << true << 50 + 50 + 50;
        QTest::newRow("TV timing") << false << 1000 + 100 + 50;
    }

    void answersAtOnce()
    {
        QFETCH(bool, sat);
        QFETCH(int, floorMs);
        connectTo();
        const serial::TimingProfile &profile = sat ? serial::SatTiming : serial::TvTiming;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(link().exchange(profile, "MS?", protocol::DirectoryLength));
        const qint64 took = clock.elapsed();
        QCOMPARE(instrument->received(), QByteArray("MS?\r"));
        QVERIFY(link().received().isEmpty());
        const QByteArrayView response = link().response();
        QVERIFY(response.size() >= protocol::DirectoryLength);
        QCOMPARE(response.data()[response.size()], '\0');
        QVERIFY(protocol::parseDirectory(response).has_value());
        QVERIFY2(took >= floorMs - 5 && took < floorMs + 1500, qPrintable(QString::number(took)));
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
        QVERIFY(link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QCOMPARE(instrument->received(), QByteArray("MS?\rMS?\r"));
        // The short attempt gives up 21 response ticks of 50 ms after its last bytes.
        QVERIFY(clock.elapsed() >= 21 * 50);
        QVERIFY(protocol::parseDirectory(link().response()).has_value());
    }

    void leftoverInputIsDrained()
    {
        connectTo();
        // A late answer to an earlier command is still arriving when the call starts.
        instrument->startBabble();
        QTimer::singleShot(400, [this] { instrument->stopBabble(); });
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(instrument->received(), QByteArray("MS?\r"));
        QVERIFY(protocol::parseDirectory(link().response()).has_value());
    }

    // Input that never pauses keeps every drain tick busy. With the drain's
    // bound between one tick and two, each of the five attempts gives up after
    // its second tick, so the call lasts ten drain ticks and sends nothing.
    void drainTicksOfALineThatNeverFallsSilent()
    {
        serial::Timings timings = shortSwitchTimings();
        timings.drainLimitMs = 90;
        connectTo(quickInstrument(), timings);
        instrument->startBabble();
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        checkTimes("five drains", {clock.elapsed()}, 10 * 50);
        instrument->stopBabble();
        QCOMPARE(instrument->received(), QByteArray());
    }

    void extraBytesWithTheEchoAreDropped()
    {
        connectTo();
        setFaults([](sim::Faults &f) { f.extraAfterEcho = "#JUNK#"; });
        QVERIFY(link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(!link().response().contains("#JUNK#"));
        QVERIFY(protocol::parseDirectory(link().response()).has_value());
    }

    void longerResponseKeepsItsTail()
    {
        connectTo();
        setFaults([](sim::Faults &f) { f.burstBytes = 600; });
        QVERIFY(link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        const QByteArrayView response = link().response();
        QVERIFY(response.size() >= 600);
        QCOMPARE(response.data()[response.size()], '\0');
    }

    // An answer that does not decode may be pieced together from two, so the
    // next read first waits for 3 s of quiet and takes its record only once a
    // second reading has given the same bytes. Once confirmed, the line is in
    // step again: the read after it has its single drain tick and one attempt.
    void afterAnUndecodableAnswerTheRecordIsConfirmed_data()
    {
        QTest::addColumn<bool>("undecodable");
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<int>("firstCommandMs");
        QTest::newRow("after an undecodable record") << true << QByteArrayList{"MS07", "\r", "MS07", "\r"} << 3000;
        QTest::newRow("after a good record") << false << QByteArrayList{"MS07", "\r"} << 50;
    }

    void afterAnUndecodableAnswerTheRecordIsConfirmed()
    {
        QFETCH(bool, undecodable);
        QFETCH(QByteArrayList, pieces);
        QFETCH(int, firstCommandMs);
        connectTo();
        switchTo(protocol::Mode::Sat);
        QVERIFY(session->readDirectory());
        setFaults([&](sim::Faults &f) { f.malformedPointGroup = undecodable ? 17 : -1; });
        QCOMPARE(bool(session->readSatRecord(5)), !undecodable);
        setFaults([](sim::Faults &f) { f.malformedPointGroup = -1; });
        for (const QByteArray &position : {QByteArray("07"), QByteArray("12")}) {
            instrument->clearLogs();
            QElapsedTimer clock;
            clock.start();
            QVERIFY(session->readSatRecord(position.toInt()));
            const QList<qint64> at = arrivalTimes(*instrument, pieces, clock.msecsSinceReference());
            QVERIFY2(!at.isEmpty(), instrument->received().constData());
            checkTimes("first command", {at.first()}, firstCommandMs);
            pieces = {"MS12", "\r"};
            firstCommandMs = 50;
        }
    }

    // A meter that answers, at the terminator and of the right length, with a
    // record it was never asked for, and then with its own answer: on a line
    // in step nothing tells the two apart, so the read gives the stand-in.
    // Once the own answer has come, with no command owing it, every answer
    // accepted in the 30 s before it is in doubt, and the next read waits for
    // 3 s of quiet and is confirmed by a second reading.
    void standInToldOnceItsOwnAnswerComes()
    {
        connectTo();
        switchTo(protocol::Mode::Sat);
        QVERIFY(session->readDirectory());
        const session::ReadResult<protocol::SatView> before = session->readSatRecord(5);
        QVERIFY(before);
        setFaults([](sim::Faults &f) {
            f.copyFirstMs = 1500;
            f.copyFirstCount = 1;
            f.copyOfPosition = 33;
        });
        QSignalSpy doubts(session.get(), &session::InstrumentSession::answersInDoubt);
        instrument->clearLogs();
        const session::ReadResult<protocol::SatView> standIn = session->readSatRecord(7);
        QVERIFY(standIn);
        QCOMPARE(instrument->received(), QByteArray("MS07\r"));
        QByteArray stored;
        instrument->withEngine([&](sim::Engine &e) { stored = e.memory(sim::Mode::Sat).record(33); });
        QCOMPARE(standIn->response, stored);
        QVERIFY(doubts.isEmpty());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(doubts.wait(3000));
        // Not before the own answer came, 1.5 s after the terminator.
        QVERIFY2(clock.elapsed() >= 1300, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(doubts.size(), 1);
        // The range begins at or before the read before (the directory's answer is one of them too).
        QVERIFY(doubts.first()[0].toULongLong() <= before.answer);
        QCOMPARE(doubts.first()[1].toULongLong(), standIn.answer);

        instrument->clearLogs();
        clock.start();
        const session::ReadResult<protocol::SatView> next = session->readSatRecord(12);
        QVERIFY(next);
        instrument->withEngine([&](sim::Engine &e) { stored = e.memory(sim::Mode::Sat).record(12); });
        QCOMPARE(next->response, stored);
        const QList<qint64> at = arrivalTimes(*instrument, {"MS12", "\r", "MS12", "\r"}, clock.msecsSinceReference());
        QVERIFY2(!at.isEmpty(), instrument->received().constData());
        checkTimes("first command", {at.first()}, 3000);
    }

    void modeSwitches_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("SAT") << true << QByteArray("rS\r\r");
        QTest::newRow("TV") << false << QByteArray("rT\r\rPW0\r");
    }

    void modeSwitches()
    {
        QFETCH(bool, sat);
        QFETCH(QByteArray, written);
        connectTo();
        QStringList steps;
        const session::SwitchSteps record{
            [&] { steps << "trace emptied:" + QString::fromLatin1(instrument->received()); },
            [&](bool portOpen) { steps << QString("closing writes, port open: %1").arg(portOpen); }};
        // The prompt that a carriage return draws is what the switch must drop.
        link().SendString("\r");
        QTRY_COMPARE(link().received(), "\r\n>");
        instrument->clearLogs();
        if (sat)
            session->switchToSat(record);
        else
            session->switchToTv(record);
        QCOMPARE(session->mode(), sat ? protocol::Mode::Sat : protocol::Mode::Tv);
        // The trace is emptied after the wait, before the closing writes.
        QCOMPARE(
            steps,
            (QStringList{"trace emptied:" + QString::fromLatin1(written.left(3)), "closing writes, port open: 1"}));
        QTRY_COMPARE(instrument->received(), written);
        QVERIFY(link().received().isEmpty());
        QCOMPARE(session->busy(), session::InstrumentSession::Busy::Idle);
        QVERIFY(boxes.texts.isEmpty());
    }

    void directoryAndRecordReads()
    {
        connectTo();
        switchTo(protocol::Mode::Sat);
        const session::ReadResult<QList<int>> directory = session->readDirectory();
        QCOMPARE(directory.value, (QList<int>{0, 1, 2, 5, 7, 12, 33, 98}));
        QVERIFY(session->listLoaded());

        instrument->clearLogs();
        const session::ReadResult<protocol::SatView> sat = session->readSatRecord(5);
        QVERIFY(sat);
        QCOMPARE(instrument->received(), QByteArray("MS05\r"));
        QCOMPARE(sat->memoryNumber, 5);
        QVERIFY(sat->caption.startsWith("Memory:05"));
        QCOMPARE(sat->readouts.start, qint64(sat->record.StartFreq) + sat->record.FreqOffset);
        QCOMPARE(sat->response.size() >= protocol::RecordLength, true);
        QCOMPARE(protocol::decodeSatRecord(sat->response)->FreqValues, sat->record.FreqValues);

        switchTo(protocol::Mode::Tv);
        QCOMPARE(session->readDirectory().value, (QList<int>{0, 3, 4, 10, 61}));
        const session::ReadResult<protocol::TvView> tv = session->readTvRecord(3);
        QVERIFY(tv);
        QVERIFY(tv->caption.startsWith("Memory: 3  Atten: "));
        QVERIFY(boxes.texts.isEmpty());
    }

    // Nothing is read in a mode the instrument was not switched to: before
    // any mode neither the directory nor a record, in one mode not the other
    // mode's records. Nothing is sent, no box is shown and no step runs.
    void readsOnlyInTheirMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("read");
        QTest::newRow("no mode, directory") << "" << "directory";
        QTest::newRow("no mode, SAT record") << "" << "SAT record";
        QTest::newRow("no mode, TV record") << "" << "TV record";
        QTest::newRow("SAT, TV record") << "SAT" << "TV record";
        QTest::newRow("TV, SAT record") << "TV" << "SAT record";
    }

    void readsOnlyInTheirMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, read);
        connectTo();
        if (!mode.isEmpty()) {
            switchTo(mode == "SAT" ? protocol::Mode::Sat : protocol::Mode::Tv);
            QVERIFY(session->readDirectory());
        }
        const bool listLoaded = session->listLoaded();
        instrument->clearLogs();
        QStringList steps;
        const session::DirectorySteps directorySteps{[&] { steps << "before the exchange"; },
                                                     [&](int position) { steps << QString::number(position); }};
        std::optional<session::Failure> failure;
        if (read == "directory")
            failure = whyFailed(session->readDirectory(directorySteps));
        else if (read == "SAT record")
            failure = whyFailed(session->readSatRecord(5));
        else
            failure = whyFailed(session->readTvRecord(3));
        QCOMPARE(failure, std::optional(session::Failure::ModeNotChosen));
        QTest::qWait(200);
        QCOMPARE(instrument->received(), QByteArray());
        QCOMPARE(steps, QStringList());
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(session->listLoaded(), listLoaded);
        QCOMPARE(session->busy(), session::InstrumentSession::Busy::Idle);
    }

    // An answer of another kind fails with the mode's box, in step and when
    // two attempts agree on it (the line doubtful after a record that did not
    // decode): a record of the other mode, or the directory pieced together
    // with the last bytes of a record into a record's length. The line stays
    // doubtful, so the position's own record, once the meter sends it, is
    // taken when a second reading has confirmed it.
    void answersOfAnotherKindFailWithTheModesBox_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("doubtful");
        QTest::addColumn<int>("attempts");
        QTest::newRow("SAT 05 read as TV 03, in step") << false << "SAT 05" << false << 1;
        QTest::newRow("SAT 05 read as TV 03, two attempts agree") << false << "SAT 05" << true << 2;
        QTest::newRow("TV 04 read as SAT 05, in step") << true << "TV 04" << false << 1;
        QTest::newRow("TV 04 read as SAT 05, two attempts agree") << true << "TV 04" << true << 2;
        QTest::newRow("SAT directory and a record's tail read as SAT 05, in step") << true << "directory" << false << 1;
        QTest::newRow("SAT directory and a record's tail read as SAT 05, two attempts agree")
            << true << "directory" << true << 2;
    }

    void answersOfAnotherKindFailWithTheModesBox()
    {
        QFETCH(bool, sat);
        QFETCH(QString, answer);
        QFETCH(bool, doubtful);
        QFETCH(int, attempts);
        // The quiet before a doubtful attempt shortened: it is not what is tried here.
        serial::Timings timings = shortSwitchTimings();
        timings.lateAnswerQuietMs = 300;
        connectTo(quickInstrument(), timings);
        const sim::Mode simMode = sat ? sim::Mode::Sat : sim::Mode::Tv;
        switchTo(sat ? protocol::Mode::Sat : protocol::Mode::Tv);
        QVERIFY(session->readDirectory());
        const int position = sat ? 5 : 3;
        // The response shown, if any.
        const auto read = [&]() -> std::optional<QByteArray> {
            if (sat) {
                const auto view = session->readSatRecord(position);
                return view ? std::optional(view->response) : std::nullopt;
            }
            const auto view = session->readTvRecord(position);
            return view ? std::optional(view->response) : std::nullopt;
        };
        sim::MemoryRecord own;
        sim::MemoryRecord other;
        instrument->withEngine([&](sim::Engine &e) {
            own = *e.memory(simMode).positions[position];
            if (answer == "SAT 05")
                other = *e.memory(sim::Mode::Sat).positions[5];
            else if (answer == "TV 04")
                other = *e.memory(sim::Mode::Tv).positions[4];
            else
                other.rawText = e.memory(simMode).directory() + own.text().mid(sim::DirectoryLength);
        });
        if (doubtful) {
            setFaults([](sim::Faults &f) { f.malformedPointGroup = 17; });
            QVERIFY(!read());
            setFaults([](sim::Faults &f) { f.malformedPointGroup = -1; });
        }
        boxes = BoxRecorder();
        instrument->withEngine([&](sim::Engine &e) { e.setRecord(simMode, position, other); });
        instrument->clearLogs();

        QVERIFY(!read());
        QCOMPARE(boxes.texts, QStringList{sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode"});
        const QByteArray command = protocol::recordCommand(position) + '\r';
        QCOMPARE(instrument->received(), command.repeated(attempts));

        instrument->withEngine([&](sim::Engine &e) { e.setRecord(simMode, position, own); });
        instrument->clearLogs();
        QCOMPARE(read(), std::optional(own.text()));
        QCOMPARE(instrument->received(), command.repeated(2));
    }

    // A failed read says why: the window tells a gone instrument from garbage.
    void failedReadsSayWhy_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<session::Failure>("failure");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::newRow("record that does not decode")
            << false << "malformed" << session::Failure::Undecodable << QStringList{"ERROR Reading SAT-mode."};
        // The window's own box follows.
        QTest::newRow("directory that does not decode")
            << true << "malformed" << session::Failure::Undecodable << QStringList{};
        QTest::newRow("record read cancelled") << false << "cancel" << session::Failure::Cancelled << QStringList{};
        // The port stays open on a vanished device, so the read fails as on a silent line.
        QTest::newRow("unplugged") << false << "unplug" << session::Failure::Exchange
                                   << QStringList{"ERROR Reading SAT-mode."};
    }

    void failedReadsSayWhy()
    {
        QFETCH(bool, directory);
        QFETCH(QString, fault);
        QFETCH(session::Failure, failure);
        QFETCH(QStringList, expectedBoxes);
        connectTo();
        switchTo(protocol::Mode::Sat);
        QVERIFY(session->readDirectory());
        if (fault == "malformed") {
            setFaults([](sim::Faults &f) {
                f.malformedPointGroup = 17;
                f.nonHexDirectoryEntry = 5;
            });
        } else if (fault == "cancel") {
            setFaults([](sim::Faults &f) { f.silent = true; });
            QTimer::singleShot(100, this, [this] { session->cancelRead(); });
        } else {
            instrument->unplug();
            QTest::qWait(100);
        }
        const std::optional<session::Failure> got
            = directory ? whyFailed(session->readDirectory()) : whyFailed(session->readSatRecord(5));
        QCOMPARE(got, std::optional(failure));
        QCOMPARE(boxes.texts, expectedBoxes);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
