#include "serial/link.h"
#include "sim/virtualpacer.h"
#include "support/boxrecorder.h"
#include "support/fakeport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using serial::Link;

class TestLink : public QObject
{
    Q_OBJECT

    FakePort *port = nullptr;
    std::unique_ptr<sim::VirtualPacer> pacer;
    // Owns the FakePort that port points to, so that pointer is valid only until the next
    // makeLink().
    std::unique_ptr<Link> link;
    BoxRecorder recorder;
    QStringList &boxes = recorder.texts;

    void makeLink(const serial::Timings &timings = {})
    {
        link.reset();
        auto p = std::make_unique<FakePort>();
        port = p.get();
        link = std::make_unique<Link>(timings, std::move(p), recorder);
    }

    // What the meter behind the port does: each command is echoed at once,
    // and the nth terminator (from 1) gets answer(command, n) after `answerMs`
    // (none when it is empty).
    using Answer = std::function<QByteArray(const QByteArray &command, int terminator)>;

    // Each write with when it went out, on virtual time.
    struct Write
    {
        QByteArray bytes;
        qint64 atMs;
        bool operator==(const Write &) const = default;
    };
    QList<Write> writes;

    // The link on virtual time on a fake port with a meter behind it as
    // `answer` says, found by the search at 300 ms, with its receive tick running.
    void makeVirtualLink(const Answer &answer, int answerMs = 0)
    {
        link.reset();
        pacer = std::make_unique<sim::VirtualPacer>();
        auto p = std::make_unique<FakePort>();
        port = p.get();
        link = std::make_unique<Link>(serial::Timings{}, std::move(p), recorder, *pacer);
        port->pending = ">";
        QCOMPARE(link->findInstrument([](int) {}), Link::SearchResult::Found);
        QCOMPARE(pacer->now(), 300);
        writes.clear();
        auto command = std::make_shared<QByteArray>();
        auto terminators = std::make_shared<int>(0);
        port->onWrite = [=, this](QByteArrayView bytes) {
            writes << Write{bytes.toByteArray(), pacer->now()};
            if (bytes != "\r") {
                *command = bytes.toByteArray();
                port->pending += bytes.toByteArray();
                return;
            }
            const QByteArray response = answer(*command, ++*terminators);
            if (!response.isEmpty())
                pacer->at(pacer->now() + answerMs, [=, this] { port->pending += response; });
        };
    }

    static QList<Write> attempt(const QByteArray &command, qint64 commandMs, qint64 terminatorMs)
    {
        return {{command, commandMs}, {"\r", terminatorMs}};
    }

    // A record-sized answer of the position's own bytes.
    static QByteArray record(const QByteArray &command) { return QByteArray(2919, command.back()); }

private slots:
    void init()
    {
        makeLink();
        boxes.clear();
        // A handler may refer to locals of the test that set it and must not outlive that test.
        recorder.onMessage = {};
    }

    // Ticks in count bytes, as the line would, and forgets the warnings that drew.
    void receive(int count)
    {
        // Needs an empty buffer and fewer than 8500 bytes, since at 8500 the count goes back to 0
        // and the check below would fail.
        port->pending = QByteArray(count, 's');
        link->Timer1Timer();
        QCOMPARE(link->received().size(), count);
        boxes.clear();
    }

    // Once the search has found the prompt, the receive tick queries the port every 20 ms.
    void receiveTickEvery20Ms()
    {
        port->pending = "\r\n>";
        QCOMPARE(link->findInstrument([](int) {}), Link::SearchResult::Found);
        QElapsedTimer clock;
        QList<qint64> queries;
        port->onQuery = [&] { queries << clock.elapsed(); };
        clock.start();
        // A loop of its own dispatches the timer as it fires; qWait's slices would not.
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        port->onQuery = {};
        QVERIFY(queries.size() >= 10);
        // n queries enclose n - 1 gaps. 500 ms hold about 25 ticks; asking for 10 and judging the
        // mean keeps one late tick from failing the test.
        const double mean = double(queries.last() - queries.first()) / double(queries.size() - 1);
        QVERIFY2(mean >= 19.5 && mean <= 22, qPrintable(QString::number(mean)));
    }

    // What the meter may still send: every terminator asks for an answer, a
    // run of input long enough to be one pays it, and the oldest goes first;
    // an answer that was accepted for another command may come again.
    void answerLedger_data()
    {
        // Each step is a run of input: "own answer" and "copy of X's" are a
        // whole answer taken by a response wait for "B" ("own answers" two of
        // them back to back), a number is a run of that many bytes that no
        // response took.
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<int>("owed");
        QTest::addColumn<int>("owedToTheOther"); // answers owed to "A" seen from "B"
        QTest::addColumn<bool>("stray");
        QTest::newRow("nothing came") << QStringList{} << 3 << 2 << false;
        QTest::newRow("one whole answer taken") << QStringList{"own answer"} << 2 << 1 << false;
        QTest::newRow("a run of one answer") << QStringList{"2919"} << 2 << 1 << false;
        QTest::newRow("two answers back to back") << QStringList{"5838"} << 1 << 0 << false;
        QTest::newRow("a cut-short answer") << QStringList{"300"} << 2 << 1 << false;
        QTest::newRow("bursts of noise") << QStringList{"30", "30", "99"} << 3 << 2 << false;
        // A copy comes on top of what is owed; a meter one answer behind sends
        // the answer it owes the command before in place of this one's.
        QTest::newRow("a copy of an answer no longer owed") << QStringList{"copy of C's"} << 3 << 2 << false;
        QTest::newRow("the answer owed to the command before") << QStringList{"copy of A's"} << 2 << 1 << false;
        QTest::newRow("more answers than owed") << QStringList{"2919", "2919", "2919", "2919"} << 0 << 0 << true;
        QTest::newRow("an answer behind all that was owed")
            << QStringList{"8757", "own answer", "2919"} << 0 << 0 << true;
        QTest::newRow("one more than owed, taken") << QStringList{"8757", "own answers"} << 0 << 0 << true;
    }

    void answerLedger()
    {
        QFETCH(QStringList, runs);
        QFETCH(int, owed);
        QFETCH(int, owedToTheOther);
        QFETCH(bool, stray);
        using protocol::Mode;
        const serial::CommandInMode a{"A", Mode::Sat}, b{"B", Mode::Sat};
        serial::AnswerLedger ledger(30000);
        ledger.accepted(a, QByteArray(2919, 'a'));
        ledger.accepted({"C", Mode::Sat}, QByteArray(2919, 'c'));
        // The same bytes for a command in the other mode are no copy.
        ledger.accepted({"D", Mode::Tv}, QByteArray(2919, 'b'));
        ledger.expect(a, 2919, 0);
        ledger.expect(a, 2919, 0);
        ledger.expect(b, 2919, 0);
        qint64 now = 100;
        for (const QString &run : std::as_const(runs)) {
            const int bytes = run.front().isDigit() ? run.toInt() : run == "own answers" ? 2 * 2919 : 2919;
            if (!run.front().isDigit()) {
                const char mark = run.startsWith("own") ? 'b' : run == "copy of A's" ? 'a' : 'c';
                QCOMPARE(ledger.answered(b, QByteArray(2919, mark)), mark != 'b');
                ledger.took(bytes);
            }
            ledger.tick(bytes, now);
            for (int i = 0; i < 3; ++i)
                ledger.tick(0, now += 20);
            now += 1000;
        }
        QCOMPARE(ledger.owed(), owed);
        QCOMPARE(ledger.owedToOneOther(b), owedToTheOther);
        // A stray answer is told once, with when its run began.
        const std::optional<qint64> from = ledger.takeStray();
        QCOMPARE(from.has_value(), stray);
        if (stray)
            QCOMPARE(*from, 100 + 1060 * (runs.size() - 1));
        QCOMPARE(ledger.takeStray(), std::nullopt);
        // An answer owed for 30 s is given up at the tick that sees it.
        ledger.tick(0, 29999);
        QCOMPARE(ledger.owed(), owed);
        ledger.tick(0, 30000);
        QCOMPARE(ledger.owed(), 0);
    }

    // A command is its text in its mode: the same text sent in the other mode
    // is another command, whose owed answers may stand in for this one's.
    void ledgerTellsTheModesApart()
    {
        const serial::CommandInMode sat{"MS?", protocol::Mode::Sat}, tv{"MS?", protocol::Mode::Tv};
        serial::AnswerLedger ledger(30000);
        ledger.expect(tv, 405, 0);
        ledger.expect(tv, 405, 0);
        ledger.expect(sat, 405, 0);
        QCOMPARE(ledger.owedToOneOther(sat), 2);
        QCOMPARE(ledger.owedToOneOther(tv), 1);
    }

    void tickWithoutPortChangesNothing()
    {
        receive(7);
        port->opened = false;
        port->pending = "abc";
        link->Timer1Timer();
        QCOMPARE(link->received().size(), 7);
        QVERIFY(boxes.isEmpty());
    }

    void tickWithNothingWaitingNeverWarns()
    {
        // 6000 is above the 5000 that draws a warning, but only a tick that brings bytes gives
        // one.
        receive(6000);
        link->Timer1Timer();
        QCOMPARE(link->received().size(), 6000);
        QVERIFY(boxes.isEmpty());
    }

    void failedQueryCountsAsNothingWaiting()
    {
        port->pending = "abc";
        port->queryFails = true;
        link->Timer1Timer();
        QVERIFY(link->received().isEmpty());
        QCOMPARE(port->pending.size(), 3);
    }

    void ticksAppendInOrder()
    {
        port->pending = "hello ";
        link->Timer1Timer();
        port->pending = "world";
        link->Timer1Timer();
        QCOMPARE(link->received(), "hello world");
    }

    void bounds_data()
    {
        QTest::addColumn<int>("startCount");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("endCount");
        QTest::addColumn<QStringList>("warnings");
        const QString queue = "ERROR, Stat.cbInQue is out of bounds...";
        const QString count = "ERROR, ComBufPointer is out of bounds...";
        // The count warning starts above 5000 and the queue warning above 10000 waiting. A count
        // of 8500 or more still warns, but goes back to 0.
        QTest::newRow("5000 accumulated") << 0 << 5000 << 5000 << QStringList{};
        QTest::newRow("5001 accumulated") << 0 << 5001 << 5001 << QStringList{count};
        QTest::newRow("8499 kept") << 8000 << 499 << 8499 << QStringList{count};
        QTest::newRow("8500 wraps") << 8000 << 500 << 0 << QStringList{count};
        QTest::newRow("10000 waiting") << 0 << 10000 << 0 << QStringList{count};
        QTest::newRow("10001 waiting") << 0 << 10001 << 0 << QStringList{queue, count};
    }

    void bounds()
    {
        QFETCH(int, startCount);
        QFETCH(int, waiting);
        QFETCH(int, endCount);
        QFETCH(QStringList, warnings);
        receive(startCount);
        port->pending = QByteArray(waiting, 'x');
        link->Timer1Timer();
        QCOMPARE(link->received().size(), endCount);
        QCOMPARE(boxes, warnings);
        QVERIFY(port->largestRead <= Link::TickReadLimit);
    }

    void neverWritesPastComBuf()
    {
        // 8499 accumulated leaves room for 1501 bytes; the rest stays waiting.
        receive(8499);
        port->pending = QByteArray(3000, 'y');
        link->Timer1Timer();
        // 3000 - 1501 = 1499 bytes are left for later ticks. The full buffer is past 8500, so the
        // count is back at 0.
        QCOMPARE(port->pending.size(), 3000 - (Link::ComBufSize - 8499));
        QVERIFY(link->received().isEmpty());
    }

    void overstatedQueueReadsOnlyWhatIsThere()
    {
        port->pending = "12345";
        port->reportExtra = 20000;
        link->Timer1Timer();
        // The warning goes by the size reported, the count by the bytes read.
        QCOMPARE(link->received(), "12345");
        QCOMPARE(boxes, QStringList{"ERROR, Stat.cbInQue is out of bounds..."});
    }

    void warningsDoNotStack()
    {
        // While the first box is open further ticks collect but open no box.
        int nested = 0;
        recorder.onMessage = [&](const QString &) {
            for (int i = 0; i < 3; ++i) {
                port->pending = QByteArray(100, 'z');
                link->Timer1Timer();
                ++nested;
            }
        };
        // 5000 bytes draw no warning yet, so the handler first runs on the 10 bytes after them.
        receive(5000);
        port->pending = QByteArray(10, 'a');
        link->Timer1Timer();
        QCOMPARE(nested, 3);
        QCOMPARE(boxes.size(), 1);
        // 5000 + 10 + 3 x 100: the ticks made while the box was open kept their bytes.
        QCOMPARE(link->received().size(), 5310);
    }

    void sendWithoutPort()
    {
        port->opened = false;
        QVERIFY(!link->SendBytes("rS\r", 3));
        QCOMPARE(boxes, QStringList{"ERROR, No commport."});
        QVERIFY(port->written.isEmpty());
        port->opened = true;
        // An empty string counts as sent and writes nothing; no terminator is added to "MS?"
        // either.
        QVERIFY(link->SendString(""));
        QVERIFY(link->SendString("MS?"));
        QCOMPARE(port->written, QByteArray("MS?"));
    }

    void nestedWaitsEndTogether_data()
    {
        QTest::addColumn<int>("outerMs");
        QTest::addColumn<int>("innerStartMs");
        QTest::addColumn<int>("innerMs");
        // The wait started last sets the end for both. Here the outer 600 ms are cut short at
        // about 50 + 100 = 150 ms; in the next row the outer 100 ms stretch to about 50 + 300 =
        // 350 ms.
        QTest::newRow("inner ends first") << 600 << 50 << 100;
        QTest::newRow("inner ends later") << 100 << 50 << 300;
    }

    void nestedWaitsEndTogether()
    {
        QFETCH(int, outerMs);
        QFETCH(int, innerStartMs);
        QFETCH(int, innerMs);
        QElapsedTimer clock;
        qint64 innerEnd = -1;
        // Fires inside the outer Delay(), whose event loop keeps running, and so nests the second
        // wait in the first.
        QTimer::singleShot(innerStartMs, this, [&] {
            link->Delay(innerMs);
            innerEnd = clock.elapsed();
        });
        clock.start();
        link->Delay(outerMs);
        const qint64 outerEnd = clock.elapsed();
        QVERIFY(innerEnd >= 0);
        QVERIFY2(outerEnd - innerEnd < 40, qPrintable(QString("outer %1 inner %2").arg(outerEnd).arg(innerEnd)));
        QVERIFY(outerEnd >= innerStartMs + innerMs - 5);
        QVERIFY(outerEnd < innerStartMs + innerMs + 150);
    }

    void delayKeepsTimersRunning()
    {
        int ticks = 0;
        QTimer t;
        connect(&t, &QTimer::timeout, [&] { ++ticks; });
        t.start(20);
        QElapsedTimer clock;
        clock.start();
        link->Delay(300);
        QVERIFY(clock.elapsed() >= 295);
        QVERIFY(ticks >= 8);
    }

    void waitRule_data()
    {
        QTest::addColumn<int>("stallLimit");
        QTest::addColumn<QList<int>>("counts"); // count after each tick
        QTest::addColumn<int>("ticksUntilGiveUp");
        // Silence from the start gives up two ticks past the limit: 5 gives 7, 20 gives 22.
        QTest::newRow("silent echo") << 5 << QList<int>(10, 0) << 7;
        QTest::newRow("silent response") << 20 << QList<int>(30, 0) << 22;
        QList<int> burst{0, 0, 3};
        burst += QList<int>(10, 3);
        // After bytes it is one tick past the limit: they come on tick 3 and 6 silent ones follow,
        // 9 in all.
        QTest::newRow("bytes restart the count") << 5 << burst << 3 + 6;
        QList<int> late(6, 0);
        late << 1;
        late += QList<int>(10, 1);
        // Tick 7 would have been the last, but its one byte starts the stall count afresh and 6
        // more ticks follow, 13 in all.
        QTest::newRow("bytes on the last tick") << 5 << late << 7 + 6;
    }

    void waitRule()
    {
        QFETCH(int, stallLimit);
        QFETCH(QList<int>, counts);
        QFETCH(int, ticksUntilGiveUp);
        // The counts stay far below 1000, so only a stall can end the loop early. The lists are
        // longer than needed: a rule that didn't give up would show 10 ticks instead of 7.
        serial::WaitRule rule(1000, stallLimit);
        int ticks = 0;
        for (int c : counts) {
            ++ticks;
            if (!rule.afterTick(c))
                break;
        }
        QCOMPARE(ticks, ticksUntilGiveUp);
    }

    void waitRuleReached()
    {
        serial::WaitRule rule(3, 5);
        QVERIFY(!rule.reached(2));
        QVERIFY(rule.reached(3));
        QVERIFY(rule.reached(400));
    }

    void probeFindsThePromptInGarbage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("probes");
        // The length is given because the text begins with a zero byte, which would otherwise end
        // it at once.
        QTest::newRow("'>' among other bytes") << QByteArray("\x00\x13noise\xff>\r\n", 11) << 1;
        // The probe reads at most 10000 bytes; the rest waits for the next try.
        QTest::newRow("'>' beyond the first 10000 bytes") << QByteArray(11000, 'x') + ">" << 2;
    }

    void probeFindsThePromptInGarbage()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, probes);
        serial::Timings quick;
        quick.probeMs = 10;
        quick.probeRetryMs = 10;
        makeLink(quick);
        port->pending = answer;
        const auto result = link->findInstrument([](int) {});
        QCOMPARE(result, Link::SearchResult::Found);
        // One carriage return goes out per probe. With 11000 bytes before the '>', the first probe
        // takes 10000 and the second finds it in the remaining 1001.
        QCOMPARE(port->written, QByteArray(probes, '\r'));
        QVERIFY(port->largestRead <= Link::ComBufSize);
        QVERIFY(link->receiving());
        QVERIFY(link->received().isEmpty());
    }

    void searchLeavesTheCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("found");
        QTest::newRow("found") << QByteArray("\r\n>") << true;
        QTest::newRow("not found") << QByteArray("\r\n") << false;
    }

    void searchLeavesTheCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, found);
        serial::Timings quick;
        quick.probeMs = 10;
        quick.probeRetryMs = 10;
        makeLink(quick);
        port->lastPort = 1;
        receive(1234);
        port->pending = answer;
        QCOMPARE(link->findInstrument([](int) {}), found ? Link::SearchResult::Found : Link::SearchResult::NotFound);
        // A prompt ends the search at the first probe; without one there are three probes before
        // it gives up.
        QCOMPARE(port->written, QByteArray(found ? 1 : 3, '\r'));
        // The 1234 bytes from before stay counted, and what the search read isn't added.
        QCOMPARE(link->received().size(), 1234);
        QCOMPARE(link->receiving(), found);
    }

    // A meter that answers at once: one drain tick of 50 ms, the command, its
    // echo within one echo tick, the terminator, the answer within one
    // response tick; nothing doubtful afterwards.
    void exchangeInStep()
    {
        makeVirtualLink([](const QByteArray &c, int) { return record(c); });
        QCOMPARE(link->lineState(), Link::LineState::InStep);
        QVERIFY(link->exchange(serial::SatTiming, "MS05", 2919));
        QCOMPARE(link->response(), record("MS05"));
        QCOMPARE(writes, attempt("MS05", 350, 400));
        QCOMPARE(pacer->now(), 450);
        QCOMPARE(link->lineState(), Link::LineState::InStep);
        QVERIFY(link->received().isEmpty());
    }

    // On a doubtful line each attempt waits for 3 s of quiet before its
    // command, takes the response once 250 ms pass without more, and the
    // exchange accepts it only once a second attempt gave the same bytes.
    void exchangeDoubtful_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("attempts");
        QTest::newRow("the same bytes twice") << QByteArray("5") << 2;
        QTest::newRow("other bytes the second time") << QByteArray("6") << 4;
    }

    void exchangeDoubtful()
    {
        QFETCH(QByteArray, second);
        QFETCH(int, attempts);
        makeVirtualLink([=](const QByteArray &, int n) { return QByteArray(2919, n == 2 ? second[0] : '5'); });
        link->distrustLastAnswer();
        QVERIFY(link->exchange(serial::SatTiming, "MS05", 2919));
        QCOMPARE(link->response(), QByteArray(2919, '5'));
        // The quiet counts from the drain's start (300), the command goes
        // out at the first drain tick after it, the echo and the answer come
        // within a tick each, and the response counts as whole after 250 ms
        // of quiet, on the tick that sees it: 3000 + 50 + 50 + 250.
        QList<Write> expected;
        qint64 start = 300;
        for (int i = 0; i < attempts; ++i) {
            expected += attempt("MS05", start + 3000, start + 3050);
            start += 3350;
        }
        QCOMPARE(writes, expected);
        QCOMPARE(pacer->now(), start);
        // The answer came for the exchange's first terminator, so the line is in step again.
        QCOMPARE(link->lineState(), attempts == 2 ? Link::LineState::InStep : Link::LineState::Doubtful);
    }

    // Every terminator asks for an answer, owed for 30 s; answers pay the
    // oldest first, as the meter answers in order. A read of another command
    // needs one agreeing attempt more than the answers owed to one command,
    // as they could come one after another in its place.
    void exchangeConfirmsPastAnswersOwed_data()
    {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("attempts");
        QTest::newRow("two owed") << 0 << 3;
        QTest::newRow("two owed, the older just short of 30 s") << 30000 - 1 << 3;
        QTest::newRow("one owed, the older given up at 30 s") << 30000 << 2;
    }

    void exchangeConfirmsPastAnswersOwed()
    {
        QFETCH(int, idleMs);
        QFETCH(int, attempts);
        // MS01's first two terminators go unanswered.
        makeVirtualLink([](const QByteArray &c, int n) { return c == "MS01" && n <= 2 ? QByteArray() : record(c); });
        QVERIFY(link->exchange(serial::SatTiming, "MS01", 2919));
        QCOMPARE(writes.count(Write{"MS01", 0}), 0);
        const QList<qint64> terminators = [&] {
            QList<qint64> t;
            for (const Write &w : std::as_const(writes)) {
                if (w.bytes == "\r")
                    t << w.atMs;
            }
            return t;
        }();
        QCOMPARE(terminators.size(), 4);
        // The first attempt gives up after 22 silent response ticks, the
        // second sends its command behind 3 s of quiet; the two answers that
        // came pay for those two terminators, and the last two stay owed.
        QCOMPARE(terminators.mid(0, 2), (QList<qint64>{400, 400 + 22 * 50 + 3000 + 50}));
        const qsizetype before = writes.size();
        pacer->idle(int(terminators[2] + idleMs - pacer->now()));
        QVERIFY(link->exchange(serial::SatTiming, "MS02", 2919));
        QCOMPARE(link->response(), record("MS02"));
        QCOMPARE(writes.size() - before, 2 * attempts);
    }

    // A cancel ends the exchange within the tick under way: no further attempt.
    void exchangeCancel()
    {
        makeVirtualLink([](const QByteArray &, int) { return QByteArray(); });
        pacer->at(1000, [this] { link->cancelExchange(); });
        QVERIFY(!link->exchange(serial::SatTiming, "MS05", 2919));
        QVERIFY(link->cancelled());
        QCOMPARE(pacer->now(), 1000);
        QCOMPARE(writes, attempt("MS05", 350, 400));
    }

    // A line that is never quiet for a whole drain tick: each attempt gives
    // up after 10 s of it, and nothing is sent.
    void exchangeDrainBound()
    {
        makeVirtualLink([](const QByteArray &, int) { return QByteArray(); });
        port->onQuery = [this] { port->pending += "x"; };
        QVERIFY(!link->exchange(serial::SatTiming, "MS05", 2919));
        QVERIFY(writes.isEmpty());
        QCOMPARE(pacer->now(), 300 + 5 * 10000);
        QVERIFY(!link->cancelled());
    }

    void searchSkipsPortsThatRefuseSettings()
    {
        port->refuseSettings = true;
        int tried = 0;
        const auto result = link->findInstrument([&](int) { ++tried; });
        // A port that refuses its settings is passed over without a probe, so the search runs
        // through all 126 and writes nothing.
        QCOMPARE(tried, 126);
        QCOMPARE(result, Link::SearchResult::NotFound);
        QVERIFY(!link->portOpen());
        QVERIFY(port->written.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
