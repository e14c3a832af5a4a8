/*
 * Drives the simulated instrument at two levels and checks what a client would read from it. The
 * first tests feed bytes straight into an Engine with a made-up clock, so delays show up as
 * numbers in an Output and nothing has to wait. The later ones open a SimulatedInstrument's port
 * through QSerialPort, where pacing, unplugging and held-back answers happen in real time. The
 * helpers at the top parse replies by fixed character positions as the client program does, so a
 * reply that passes here is one that program can decode. Data-driven tests set up one Faults value
 * per row.
 */
#include "sim/engine.h"
#include "sim/recordtext.h"
#include "support/siminstrument_fixture.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>

#include <cstdio>
#include <cstring>

using namespace sim;

// Qt Test keeps row values in a QVariant, so a type used with addColumn and QFETCH has to be known
// to the meta-type system.
Q_DECLARE_METATYPE(sim::Faults)
Q_DECLARE_METATYPE(sim::RecordLayout)

namespace {

QByteArray joined(const QList<Output> &outputs)
{
    QByteArray all;
    for (const Output &o : outputs)
        all += o.bytes;
    return all;
}

// Runs one command the way the program does, the command and then "\r" on
// its own, and gives what follows the echo.
QList<Output> command(Engine &engine, const QByteArray &text, qint64 nowMs = 0)
{
    // The outputs of this first call are dropped, and with them the echo. A test that cares about
    // the echo, or about anything sent along with it, has to call feed itself.
    engine.feed(text, nowMs);
    return engine.feed("\r", nowMs);
}

bool isSkipped(char c)
{
    // Both scans skip these characters before a group, which lets the same parser read records
    // whose line breaks fall in different places.
    return c == '\n' || c == '\r' || c == ' ';
}

// The program's header scan: skip line ends and spaces, "%x", advance by 3.
HeaderBytes scanHeader(const QByteArray &text, int *end = nullptr)
{
    HeaderBytes header{};
    int cursor = FirstHeaderGroup;
    for (int k = 0; k < HeaderSize; ++k) {
        while (cursor < text.size() && isSkipped(text[cursor]))
            ++cursor;
        // A group that does not convert leaves 0 in the header, so a failure here shows only when
        // the bytes are compared with the expected header.
        unsigned value = 0;
        std::sscanf(text.constData() + cursor, "%x", &value);
        header[k] = quint8(value);
        // The step covers two digits and one separator. With "1A\r\n2B" the first step goes from 0
        // to 3, which is the "\n"; the skip loop then moves on to 4, where "2B" starts.
        cursor += 3;
    }
    if (end)
        *end = cursor;
    return header;
}

// The program's point scan: from 313, skip line ends and spaces, "%d %d", advance by 10.
QList<Point> scanPoints(const QByteArray &text, int *converted = nullptr)
{
    QList<Point> points;
    int cursor = FirstPointGroup;
    int ok = 0;
    for (int i = 0; i < PointCount; ++i) {
        while (cursor < text.size() && isSkipped(text[cursor]))
            ++cursor;
        Point p;
        // Both numbers must convert for the group to count. The point is appended either way, so
        // index i in the result is still group i of the text when an earlier group is damaged.
        if (std::sscanf(text.constData() + cursor, "%d %d", &p.first, &p.second) == 2)
            ++ok;
        points.append(p);
        // The step does not depend on how many characters sscanf used, so one malformed group
        // cannot shift the groups after it.
        cursor += PointGroupWidth;
    }
    if (converted)
        *converted = ok;
    return points;
}

bool hexEntry(const QByteArray &text, int i, unsigned *value)
{
    // Two characters, the "\r\n" that opens a directory, come before entries that are 4 characters
    // wide. Entry 7 is read at offset 30 and entry 99 at offset 398. The result is false when no
    // hex digit is found there, and then the value is left untouched.
    return std::sscanf(text.constData() + 2 + 4 * i, "%x", value) == 1;
}

}

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. The tests share no members: each builds its own engine or
// instrument, so they can be run singly or in another order.
class TestSimInstrument : public QObject
{
    Q_OBJECT

private slots:
    void promptOnLoneCarriageReturn();
    void echoesEachCharacter();
    void directoryLayout();
    void recordLayout_data();
    void recordLayout();
    void defaultMemoryIsPlausible();
    void modeSwitchIgnoresInputMeanwhile();
    void probeFaults_data();
    void probeFaults();
    void echoFaults();
    void responseShapeFaults_data();
    void responseShapeFaults();
    void contentFaults();
    void earlierAnswers_data();
    void earlierAnswers();
    void servesOverPseudoTerminal();
    void unplugGivesReadErrorAndReplugServesAgain();
    void faultsOverTheLine_data();
    void faultsOverTheLine();
    void lateAnswerFollowsLaterTraffic();
    void babbleUntilStopped();
    void refusedOpen();
    void pacedOutputTakesLineTime();
    void fixtureMapsPortNumbers();
};

void TestSimInstrument::promptOnLoneCarriageReturn()
{
    Engine engine;
    const QByteArray prompt = joined(engine.feed("\r", 0));
    QVERIFY(prompt.contains('>'));
    // Two carriage returns in one call must give the prompt twice, so the engine may not merge
    // them or treat the second differently from the first.
    QCOMPARE(joined(engine.feed("\r\r", 0)), prompt + prompt);
}

void TestSimInstrument::echoesEachCharacter()
{
    Engine engine;
    QByteArray echo;
    // One byte per call shows that the engine gathers a command across calls: the lone "\r"
    // afterwards still finds "MS07" complete and answers with a record.
    for (char c : QByteArray("MS07"))
        echo += joined(engine.feed(QByteArray(1, c), 0));
    QCOMPARE(echo, QByteArray("MS07"));
    QCOMPARE(joined(engine.feed("\r", 0)).size(), RecordLength);
    // This command gets its echo and nothing else. A reply to its "\r" would make the joined bytes
    // longer than "PW0".
    QCOMPARE(joined(engine.feed("PW0\r", 0)), QByteArray("PW0"));

    // Nothing may come between the echo and the response.
    const QList<Output> out = engine.feed("MS?\r", 0);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out[0].bytes, QByteArray("MS?"));
    QCOMPARE(out[1].bytes.size(), DirectoryLength);
}

void TestSimInstrument::directoryLayout()
{
    Engine engine;
    MemoryRecord wide;
    // Three hex digits are the widest value tried here. Together with the cleared position 0, this
    // puts a known case at each end of the directory.
    wide.directoryValue = 0xFFF;
    engine.setRecord(Mode::Sat, 99, wide);
    engine.clearRecord(Mode::Sat, 0);
    const QByteArray text = joined(command(engine, "MS?"));
    QCOMPARE(text.size(), DirectoryLength);
    int occupied = 0;
    for (int i = 0; i < PositionCount; ++i) {
        unsigned value = 0;
        QVERIFY2(hexEntry(text, i, &value), qPrintable(QString::number(i)));
        // A zero entry means an empty position, so an occupied one must have a nonzero directory
        // value. Clients have no other sign in the directory to tell the two apart.
        QCOMPARE(value != 0, engine.memory(Mode::Sat).positions[i].has_value());
        occupied += value != 0;
    }
    QVERIFY(occupied > 2);
    QVERIFY(occupied < PositionCount);
    unsigned last = 0;
    hexEntry(text, 99, &last);
    QCOMPARE(last, 0xFFFu);
    // These are the XON and XOFF characters. With software flow control on, the port driver would
    // take them as control signals and the client would not get them as data.
    QVERIFY(!text.contains('\x11') && !text.contains('\x13'));
}

void TestSimInstrument::recordLayout_data()
{
    QTest::addColumn<RecordLayout>("layout");
    QTest::newRow("printout") << RecordLayout{};
    QTest::newRow("one header line") << RecordLayout{0, false, 0};
    QTest::newRow("carriage returns only") << RecordLayout{10, false, 0};
    QTest::newRow("point lines") << RecordLayout{16, true, 8};
    QTest::newRow("dense lines") << RecordLayout{12, true, 8};
}

void TestSimInstrument::recordLayout()
{
    QFETCH(RecordLayout, layout);
    SatSettings s;
    // Negative and mixed values are used so that the header comparison covers more than small
    // positive bytes.
    s.freqOffset = -1;
    s.name = "HOTBIRD 13E";
    s.tone22k = 1;
    MemoryRecord record;
    record.header = satHeader(s);
    record.points = satSpectrum(950, 2150, 7);
    // "-2150 -80" takes 9 characters, which with one separator fills the 10-character group
    // exactly. A wider pair would run into the next group.
    record.points[3] = {-2150, -80};
    record.layout = layout;
    Engine engine;
    engine.setRecord(Mode::Sat, 42, record);

    const QByteArray text = joined(command(engine, "MS42"));
    QCOMPARE(text.size(), RecordLength);
    int headerEnd = 0;
    QCOMPARE(scanHeader(text, &headerEnd), record.header);
    // The points are read from a fixed offset, so the header with all its line breaks has to end
    // at or before it in every layout.
    QVERIFY(headerEnd <= FirstPointGroup);
    int converted = 0;
    QCOMPARE(scanPoints(text, &converted), record.points);
    QCOMPARE(converted, PointCount);
}

void TestSimInstrument::defaultMemoryIsPlausible()
{
    Engine engine;
    int sat = 0;
    for (const auto &r : engine.memory(Mode::Sat).positions) {
        if (!r)
            continue;
        ++sat;
        const QByteArray text = r->text();
        const HeaderBytes h = scanHeader(text);
        // The first and last frequencies sit in the header as 4-byte integers at bytes 8 and 12.
        // memcpy takes them in the host's byte order and does not depend on alignment; they must
        // agree with the first and last points of the same record.
        qint32 start, stop;
        std::memcpy(&start, &h[8], 4);
        std::memcpy(&stop, &h[12], 4);
        QVERIFY(h[80] != 0);
        const QList<Point> points = scanPoints(text);
        QCOMPARE(points.front().first, start);
        QCOMPARE(points.back().first, stop);
        for (const Point &p : points)
            QVERIFY2(p.second >= 300 && p.second <= 800, qPrintable(QString::number(p.second)));
    }
    int tv = 0;
    for (const auto &r : engine.memory(Mode::Tv).positions) {
        if (!r)
            continue;
        ++tv;
        const QByteArray text = r->text();
        // The byte is signed: 0xF6 means -10, not 246. Without the cast the levels computed below
        // would be far out of range.
        const int atten = qint8(scanHeader(text)[3]);
        const QList<Point> points = scanPoints(text);
        QCOMPARE(points.front().first, 0);
        QCOMPARE(points.back().first, 180);
        int peak = 0;
        for (const Point &p : points) {
            // Points hold tenths and the attenuation holds whole units. A point of 500 with an
            // attenuation of 10 gives a level of 60.
            const double level = p.second * 0.1 + atten;
            QVERIFY2(level >= 10 && level <= 130, qPrintable(QString::number(level)));
            QVERIFY(p.second <= 800);
            peak = qMax(peak, p.second);
        }
        // At least one point must stand out in each record; a flat, low trace would satisfy the
        // range checks above.
        QVERIFY(peak >= 500);
    }
    QVERIFY(sat >= 3);
    QVERIFY(tv >= 3);
}

void TestSimInstrument::modeSwitchIgnoresInputMeanwhile()
{
    Config config;
    config.switchMs = 4000;
    Engine engine(config);
    const QByteArray satDirectory = engine.directoryResponse(0);

    // The command arrives at 1000 and the switch takes 4000, so the engine is busy up to and
    // including 4999 and free again at 5000. The calls on either side of that limit pin it down to
    // the millisecond.
    QCOMPARE(joined(engine.feed("rT\r", 1000)), QByteArray("rT"));
    QVERIFY(engine.switching(4999));
    // Input during the switch is dropped, not queued: there is no echo now and no late reply once
    // the switch ends.
    QCOMPARE(joined(engine.feed("\rMS?\r", 2000)), QByteArray());
    QCOMPARE(joined(engine.feed("\r", 4999)), QByteArray());
    // The old mode is reported until the switch is complete, so the mode depends on the time
    // passed in.
    QCOMPARE(engine.mode(4999), Mode::Sat);

    QVERIFY(joined(engine.feed("\r", 5000)).contains('>'));
    QCOMPARE(engine.mode(5000), Mode::Tv);
    const QByteArray tvDirectory = joined(command(engine, "MS?", 5000));
    QCOMPARE(tvDirectory, engine.memory(Mode::Tv).directory());
    QVERIFY(tvDirectory != satDirectory);

    engine.feed("rS\r", 6000);
    QCOMPARE(joined(engine.feed("MS?\r", 9999)), QByteArray());
    // Returning to the first mode must bring back the same directory, so switching may not alter
    // the memory of either mode.
    QCOMPARE(joined(command(engine, "MS?", 10000)), satDirectory);
}

void TestSimInstrument::probeFaults_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QList<bool>>("prompted");
    QTest::addColumn<bool>("marker");
    Faults f;
    QTest::newRow("healthy") << f << QList<bool>{true, true, true} << true;
    // Carriage returns are counted from 1, so 2 leaves the first one unanswered and answers the
    // second and third.
    f.promptFromCarriageReturn = 2;
    QTest::newRow("from second") << f << QList<bool>{false, true, true} << true;
    f.promptFromCarriageReturn = 3;
    QTest::newRow("from third") << f << QList<bool>{false, false, true} << true;
    // The rows share one variable, so it is reset before each new kind of fault; otherwise the
    // faults would add up.
    f = {};
    f.promptLineEndsOnly = true;
    QTest::newRow("line ends only") << f << QList<bool>{true, true, true} << false;
    f = {};
    f.silent = true;
    QTest::newRow("silent") << f << QList<bool>{false, false, false} << false;
}

void TestSimInstrument::probeFaults()
{
    QFETCH(Faults, faults);
    QFETCH(QList<bool>, prompted);
    QFETCH(bool, marker);
    Config config;
    config.faults = faults;
    Engine engine(config);
    for (int i = 0; i < prompted.size(); ++i) {
        // One "\r" per call keeps the loop index in step with the count of carriage returns. An
        // answer made only of line ends is not empty, so it counts as prompted even though it has
        // no '>'.
        const QByteArray answer = joined(engine.feed("\r", 0));
        QCOMPARE(!answer.isEmpty(), prompted[i]);
        if (prompted[i])
            QCOMPARE(answer.contains('>'), marker);
    }
    if (faults.silent)
        QCOMPARE(joined(command(engine, "MS?")), QByteArray());
}

void TestSimInstrument::echoFaults()
{
    Config config;
    config.faults.extraAfterEcho = "xy";
    Engine engine(config);
    QList<Output> out = engine.feed("MS?", 0);
    QCOMPARE(out.size(), 1);
    // The three characters came in one call, and the extra bytes follow the whole echo once, not
    // each character.
    QCOMPARE(out[0].bytes, QByteArray("MS?xy"));

    config.faults = {};
    config.faults.wrongEcho = true;
    Engine wrong(config);
    const QByteArray echo = joined(wrong.feed("#MS?", 0));
    QCOMPARE(echo.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY(echo[i] != QByteArray("#MS?")[i]);
}

void TestSimInstrument::responseShapeFaults_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("burst");
    QTest::addColumn<bool>("unplug");
    QTest::addColumn<int>("delayMs");
    Faults f;
    QTest::newRow("healthy record") << f << QByteArray("MS05") << RecordLength << false << false << 0;
    f.stopAfterBytes = 100;
    QTest::newRow("stops short") << f << QByteArray("MS?") << 100 << false << false << 0;
    f = {};
    f.extraResponseBytes = 50;
    QTest::newRow("longer") << f << QByteArray("MS05") << RecordLength + 50 << false << false << 0;
    f = {};
    f.burstBytes = 12000;
    QTest::newRow("burst") << f << QByteArray("MS05") << 12000 << true << false << 0;
    f = {};
    f.unplugAfterBytes = 1000;
    QTest::newRow("unplug mid-response") << f << QByteArray("MS05") << 1000 << false << true << 0;
    f = {};
    f.lateAnswerMs = 3000;
    QTest::newRow("late") << f << QByteArray("MS?") << DirectoryLength << false << false << 3000;
}

void TestSimInstrument::responseShapeFaults()
{
    QFETCH(Faults, faults);
    QFETCH(QByteArray, request);
    QFETCH(int, length);
    QFETCH(bool, burst);
    QFETCH(bool, unplug);
    QFETCH(int, delayMs);
    Config config;
    config.faults = faults;
    Engine engine(config);
    // The echo is taken here on its own, so the call with "\r" below returns the response as a
    // single output whose flags and length can be checked directly.
    QCOMPARE(joined(engine.feed(request, 0)), request);
    const QList<Output> out = engine.feed("\r", 0);
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].bytes.size(), length);
    QCOMPARE(out[0].burst, burst);
    QCOMPARE(out[0].unplugAfter, unplug);
    QCOMPARE(out[0].delayMs, delayMs);
    const QByteArray healthy = request == "MS?" ? engine.directoryResponse(0) : engine.recordResponse(5, 0);
    // Only the part both have in common is compared. For 100 bytes that is the first 100; for a
    // burst of 12000 it is the whole healthy record, and what follows it is left unchecked.
    QCOMPARE(out[0].bytes.left(qMin(length, int(healthy.size()))), healthy.left(length));
}

void TestSimInstrument::contentFaults()
{
    Config config;
    config.faults.nonHexDirectoryEntry = 7;
    config.faults.malformedPointGroup = 20;
    config.faults.zeroByteAt = 2;
    Engine engine(config);
    QByteArray directory = joined(command(engine, "MS?"));
    QCOMPARE(directory.size(), DirectoryLength);
    QCOMPARE(directory[2], '\0');
    unsigned value = 0;
    // Only entry 7 may be spoiled; entry 8, four characters further on, must still parse.
    QVERIFY(!hexEntry(directory, 7, &value));
    QVERIFY(hexEntry(directory, 8, &value));

    config.faults.zeroByteAt = -1;
    engine.setConfig(config);
    const QByteArray record = joined(command(engine, "MS05"));
    int converted = 0;
    const QList<Point> points = scanPoints(record, &converted);
    QCOMPARE(converted, PointCount - 1);
    // The point after the malformed group still has its stored value, so the fault keeps the width
    // of the group it damages.
    QCOMPARE(points[21], engine.memory(Mode::Sat).positions[5]->points[21]);

    config.faults.recordLineEndsOnly = true;
    engine.setConfig(config);
    const QByteArray empty = joined(command(engine, "MS05"));
    // The length stays that of a full record, so a client that only counts bytes would take this
    // for a complete answer.
    QCOMPARE(empty.size(), RecordLength);
    for (char c : empty)
        QVERIFY(c == '\r' || c == '\n');
}

void TestSimInstrument::earlierAnswers_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QByteArrayList>("commands");
    // For each command what goes out at its terminator: the positions whose
    // records are sent, "dir" for the directory, "+ms" for one held back.
    QTest::addColumn<QStringList>("answers");
    const QByteArrayList reads{"MS05", "MS07", "MS07", "MS12"};
    Faults f;
    f.copyFirstMs = 1500;
    f.copyFirstCount = 1;
    // The first read has no earlier record to repeat, so it is answered normally. The second sends
    // 05 at once and holds 07 back for 1500 ms, which uses up the count of 1.
    QTest::newRow("a copy once") << f << reads << QStringList{"05", "05 07+1500", "07", "12"};
    f.copyFirstCount = -1;
    // With -1 the copies do not run out. The second read of 07 is again preceded by 05, not by the
    // 07 just sent, because the copy comes from the last different position.
    QTest::newRow("copies every time") << f << reads << QStringList{"05", "05 07+1500", "05 07+1500", "07 12+1500"};
    // The delay and the count carry over from the rows above. With a fixed position, even the
    // first read is preceded by a copy.
    f.copyOfPosition = 33;
    QTest::newRow("copies of one position")
        << f << reads << QStringList{"33 05+1500", "33 07+1500", "33 07+1500", "33 12+1500"};
    f = {};
    f.oneAnswerBehind = true;
    // The first answer is the directory read during setup, so the engine must remember its last
    // answer when the faults are set afterwards.
    QTest::newRow("one answer behind") << f << QByteArrayList{"MS05", "MS07", "MS?", "MS12"}
                                       << QStringList{"dir", "05", "07", "dir"};
}

void TestSimInstrument::earlierAnswers()
{
    QFETCH(Faults, faults);
    QFETCH(QByteArrayList, commands);
    QFETCH(QStringList, answers);
    Engine engine;
    // The faults start after a directory read, as in a session.
    command(engine, "MS?");
    Config config;
    config.faults = faults;
    engine.setConfig(config);
    // Outputs are named by content, and the lowest matching position wins. This needs positions 5,
    // 7, 12 and 33 to be occupied and to hold different records.
    const auto named = [&](const QByteArray &bytes) {
        if (bytes == engine.directoryResponse(0))
            return QString("dir");
        for (int p = 0; p < PositionCount; ++p) {
            if (engine.memory(Mode::Sat).positions[p] && bytes == engine.recordResponse(p, 0))
                return QString("%1").arg(p, 2, 10, QChar('0'));
        }
        return QString("?");
    };
    QStringList seen;
    for (const QByteArray &c : commands) {
        QStringList outputs;
        for (const Output &o : command(engine, c))
            outputs << named(o.bytes) + (o.delayMs > 0 ? "+" + QString::number(o.delayMs) : QString());
        seen << outputs.join(' ');
    }
    QCOMPARE(seen, answers);
}

void TestSimInstrument::servesOverPseudoTerminal()
{
    SimulatedInstrument instrument;
    QSerialPort port(instrument.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QVERIFY(port.setBaudRate(57600));
    QVERIFY(port.setFlowControl(QSerialPort::SoftwareControl));

    // Nothing arrives before the program has written.
    QTest::qWait(100);
    QCOMPARE(port.bytesAvailable(), 0);

    port.write("\r");
    QByteArray in;
    // The QTRY macros evaluate their expression again on each poll while events are processed.
    // Appending inside it collects a reply that arrives in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((in += port.readAll()).contains('>'), 5000);
    QCOMPARE(instrument.received(), QByteArray("\r"));

    in.clear();
    port.write("MS?");
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 3, 5000);
    port.write("\r");
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 3 + DirectoryLength, 5000);
    // The instrument logs what it sent once its write returns, which may be after the port has read it.
    QTRY_COMPARE_WITH_TIMEOUT(instrument.sent().right(DirectoryLength), in.mid(3), 5000);
    QCOMPARE(instrument.received(), QByteArray("\rMS?\r"));
}

void TestSimInstrument::unplugGivesReadErrorAndReplugServesAgain()
{
    Config config;
    // Pacing spreads the record over about half a second, which leaves time to unplug after 200
    // bytes while the rest is still to come.
    config.paced = true;
    SimulatedInstrument instrument(config);
    const QString firstPath = instrument.portName();
    QSerialPort port(firstPath);
    QVERIFY(port.open(QIODevice::ReadWrite));
    // Close on the first error, as the program does; the port floods them otherwise.
    bool vanished = false;
    QObject::connect(&port, &QSerialPort::errorOccurred, &port, [&](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError) {
            vanished = true;
            port.close();
        }
    });

    port.write("MS05\r");
    QByteArray in;
    QTRY_VERIFY_WITH_TIMEOUT((in += port.readAll()).size() > 200, 5000);
    instrument.unplug();
    QVERIFY(!instrument.isPlugged());
    QTRY_VERIFY_WITH_TIMEOUT(vanished, 5000);
    QVERIFY(in.size() < 4 + RecordLength);

    QVERIFY(instrument.replug());
    QVERIFY(instrument.isPlugged());
    // The name is asked for again and a new port object is used, so the test does not rely on the
    // path staying the same after a replug.
    QSerialPort again(instrument.portName());
    QVERIFY(again.open(QIODevice::ReadWrite));
    again.write("\r");
    in.clear();
    QTRY_VERIFY_WITH_TIMEOUT((in += again.readAll()).contains('>'), 5000);
}

void TestSimInstrument::faultsOverTheLine_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("vanishes");
    Faults f;
    QTest::newRow("paced record") << f << QByteArray("MS12") << RecordLength << false;
    f.burstBytes = 20000;
    QTest::newRow("burst beyond the pty buffer") << f << QByteArray("MS12") << 20000 << false;
    f = {};
    f.stopAfterBytes = 100;
    QTest::newRow("stops short") << f << QByteArray("MS?") << 100 << false;
    f = {};
    f.unplugAfterBytes = 1000;
    QTest::newRow("unplugged after 1000 bytes") << f << QByteArray("MS12") << 1000 << true;
}

void TestSimInstrument::faultsOverTheLine()
{
    QFETCH(Faults, faults);
    QFETCH(QByteArray, request);
    QFETCH(int, length);
    QFETCH(bool, vanishes);
    Config config;
    config.paced = true;
    config.faults = faults;
    SimulatedInstrument instrument(config);
    QSerialPort port(instrument.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QVERIFY(port.setFlowControl(QSerialPort::SoftwareControl));
    bool vanished = false;
    QByteArray in;
    QObject::connect(&port, &QSerialPort::errorOccurred, &port, [&](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError) {
            // What the port has buffered must be read before it is closed, since closing discards
            // it and the byte count below would come up short.
            vanished = true;
            in += port.readAll();
            port.close();
        }
    });

    port.write(request + "\r");
    // Testing the flag first avoids reading a port that the handler has already closed. The echo
    // counts too: a record cut after 1000 bytes gives 4 + 1000 = 1004.
    QTRY_VERIFY_WITH_TIMEOUT(vanished || (in += port.readAll()).size() >= request.size() + length, 10000);
    if (vanishes)
        QTRY_VERIFY_WITH_TIMEOUT(vanished, 5000);
    else
        QTest::qWait(100);
    if (port.isOpen())
        in += port.readAll();
    // The short wait above gives surplus bytes time to arrive, so an exact size here also shows
    // that the instrument stopped where it should.
    QCOMPARE(in.size(), request.size() + length);
    QCOMPARE(in, instrument.sent());
    QCOMPARE(vanished, vanishes);
    QCOMPARE(instrument.isPlugged(), !vanishes);
}

void TestSimInstrument::lateAnswerFollowsLaterTraffic()
{
    Config config;
    config.faults.lateAnswerMs = 1000;
    // Only one answer is held back. With more, the retry would be delayed too and the order
    // checked below could not be seen.
    config.faults.lateAnswerCount = 1;
    SimulatedInstrument instrument(config);
    QSerialPort port(instrument.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    QByteArray in;

    port.write("MS?\r");
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 3, 5000);
    // The wait is well under the 1000 ms delay, so the echo must still be all that has arrived.
    QTest::qWait(200);
    QCOMPARE(in += port.readAll(), QByteArray("MS?"));

    // The retry is answered at once; the held-back answer comes after it.
    port.write("MS?\r");
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 6 + DirectoryLength, 5000);
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 6 + 2 * DirectoryLength, 5000);
    QVERIFY(in.startsWith("MS?MS?\r\n"));
    QCOMPARE(in.mid(6, DirectoryLength), in.mid(6 + DirectoryLength));
}

void TestSimInstrument::babbleUntilStopped()
{
    SimulatedInstrument instrument;
    QSerialPort port(instrument.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    instrument.startBabble();
    // Started after the babble, the clock may miss its first moments; the 100 ms allowance below
    // covers that. At 5760 bytes per second, 2000 bytes may then be in after about 247 ms at the
    // earliest.
    QElapsedTimer clock;
    clock.start();
    QByteArray in;
    QTRY_VERIFY_WITH_TIMEOUT((in += port.readAll()).size() >= 2000, 5000);
    // Never faster than the line allows, with room for a slow start.
    QVERIFY2(in.size() <= SimulatedInstrument::LineBytesPerSecond * (clock.elapsed() + 100) / 1000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!in.contains('>'));
    QVERIFY(!in.contains('\x11') && !in.contains('\x13'));

    instrument.stopBabble();
    // Bytes already on their way when the babble stops are given time to arrive and are thrown
    // away; only the silence after that is judged.
    QTest::qWait(100);
    port.readAll();
    QTest::qWait(200);
    QCOMPARE(port.bytesAvailable(), 0);
    QCOMPARE(instrument.received(), QByteArray());
}

void TestSimInstrument::refusedOpen()
{
    Config config;
    config.faults.refuseOpen = true;
    SimulatedInstrument instrument(config);
    QSerialPort port(instrument.portName());
    QVERIFY(!port.open(QIODevice::ReadWrite));
    QCOMPARE(port.error(), QSerialPort::PermissionError);

    instrument.setFaults({});
    // The same port object and path now open, so the refusal came from the fault setting and
    // clearing it takes effect on a running instrument.
    QVERIFY(port.open(QIODevice::ReadWrite));
}

void TestSimInstrument::pacedOutputTakesLineTime()
{
    Config config;
    config.paced = true;
    SimulatedInstrument instrument(config);
    QSerialPort port(instrument.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    port.write("MS05");
    QByteArray in;
    // The echo is read to its end before the clock starts, so only the record is timed.
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 4, 5000);
    QElapsedTimer clock;
    clock.start();
    port.write("\r");
    QTRY_COMPARE_WITH_TIMEOUT((in += port.readAll()).size(), 4 + RecordLength, 10000);
    // 2919 bytes at 5760 bytes per second take about 507 ms.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
}

void TestSimInstrument::fixtureMapsPortNumbers()
{
    SimInstrumentFixture fixture;
    SimulatedInstrument &a = fixture.add(3);
    SimulatedInstrument &b = fixture.add(40);
    // The table is fetched once and used throughout, so it has to look names up on each call: port
    // 3 becomes empty after the unplug and gets its name back after the replug. The first
    // reference must also stay valid after the second add.
    const serial::PortTable table = fixture.table();
    QCOMPARE(table(3), a.portName());
    QCOMPARE(table(40), b.portName());
    QVERIFY(a.portName() != b.portName());
    QCOMPARE(table(4), QString());
    a.unplug();
    QCOMPARE(table(3), QString());
    QVERIFY(a.replug());
    QCOMPARE(table(3), a.portName());
    QVERIFY(!a.portName().isEmpty());
}

// A QCoreApplication is enough, since the tests need an event loop for the serial port but no
// display. The moc output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimInstrument)
#include "tst_siminstrument.moc"
