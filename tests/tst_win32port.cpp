#include "serial/qtserialport.h"
#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/checktimes.h"
#include "support/shorttimings.h"
#include "support/siminstrument_fixture.h"
#include "support/wineport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <termios.h>

using serial::Link;

Q_DECLARE_METATYPE(serial::Link::SearchResult)

namespace {
// The members of a DCB as the port server writes them, "NAME=VALUE" each.
QMap<QString, qint64> dcbFields(const QByteArray &answer)
{
    QMap<QString, qint64> fields;
    const QList<QByteArray> words = answer.split(' ');
    for (const QByteArray &word : words) {
        const qsizetype eq = word.indexOf('=');
        if (eq > 0)
            fields.insert(QString::fromLatin1(word.left(eq)), word.mid(eq + 1).toLongLong());
    }
    return fields;
}

// The line the program asks for, as the port server takes it.
const QByteArray kInstrumentLine = "57600 8 0 0 1 1 1";
}

// The program's Win32 serial port, built for Windows and run under Wine, with
// the simulated instrument on the pseudo-terminals that Wine names COMn: the
// line settings, the search over COM1 to COM126 and whole exchanges, run by
// the program's own search and session code.
class TestWin32Port : public QObject
{
    Q_OBJECT

    std::unique_ptr<winetest::Prefix> prefix;
    std::unique_ptr<SimInstrumentFixture> instruments;
    BoxRecorder boxes;

    void newPrefix()
    {
        prefix = std::make_unique<winetest::Prefix>();
        QVERIFY2(prefix->error().isEmpty(), qPrintable(prefix->error()));
    }

    static sim::Config quickMeter()
    {
        sim::Config c;
        c.switchMs = 20;
        return c;
    }

    sim::SimulatedInstrument &meterAt(int n, const sim::Config &config = quickMeter())
    {
        sim::SimulatedInstrument &meter = instruments->add(n, config);
        if (!prefix->mapPort(n, meter.portName()))
            qFatal("cannot map COM%d in the Wine prefix", n);
        return meter;
    }

    // A port that opens but is no serial device, so its settings cannot be had.
    void plainFileAt(int n)
    {
        const QString path = prefix->path() + QStringLiteral("/not-a-port-%1").arg(n);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(prefix->mapPort(n, path));
    }

private slots:
    void init()
    {
        boxes = BoxRecorder();
        instruments = std::make_unique<SimInstrumentFixture>();
        newPrefix();
    }

    void cleanup()
    {
        instruments.reset();
        prefix.reset();
    }

    // The line's settings bound every write to 500 ms and leave the read
    // time-outs as they were: reads never ask for more than is waiting.
    void onlyTheWriteTimeOutIsSet()
    {
        meterAt(1);
        WinePort port(*prefix);
        QCOMPARE(port.open(1), serial::Port::OpenResult::Opened);
        const QByteArrayList before = port.request("timeouts").split(' ');
        QCOMPARE(before.value(0), QByteArray("ok"));
        serial::LineSettings asRead;
        QVERIFY(port.readSettings(asRead));
        QVERIFY(port.writeSettings(serial::instrumentLineSettings(asRead)));
        const QByteArrayList after = port.request("timeouts").split(' ');
        QCOMPARE(after.mid(0, 4), before.mid(0, 4));
        QCOMPARE(after.mid(4), (QByteArrayList{"0", "500"}));
    }

    // Wine cannot read back a port's queue sizes or tell a purge, so what the
    // port may call is read from the import table of the Windows program that
    // holds it: the line's state and time-outs and the error and queue counts,
    // and never SetupComm (queue sizes), PurgeComm or any other comm call.
    void onlyTheLinesStateAndTimeOutsAreSet()
    {
        QProcess objdump;
        objdump.start(QStringLiteral(QC_MINGW_OBJDUMP),
                      {QStringLiteral("-p"), QStringLiteral(QC_WIN32_BIN "/portserver.exe")});
        QVERIFY(objdump.waitForFinished(30000));
        QCOMPARE(objdump.exitCode(), 0);
        QStringList commCalls;
        static const QRegularExpression import(QStringLiteral("^\\s+[0-9a-f]+\\s+\\d+\\s+(\\w+)$"));
        for (const QByteArray &line : objdump.readAllStandardOutput().split('\n')) {
            const QRegularExpressionMatch m = import.match(QString::fromLatin1(line));
            if (m.hasMatch() && m.captured(1).contains(QLatin1String("Comm")))
                commCalls << m.captured(1);
        }
        commCalls.sort();
        QCOMPARE(commCalls,
                 (QStringList{"ClearCommError", "GetCommState", "GetCommTimeouts", "SetCommState", "SetCommTimeouts"}));
    }

    // What the port holds after the program set its line, through Wine's
    // GetCommState and on the pseudo-terminal itself.
    void lineSettingsReachThePort()
    {
        sim::SimulatedInstrument &meter = meterAt(1);
        WinePort port(*prefix);
        QCOMPARE(port.open(1), serial::Port::OpenResult::Opened);
        serial::LineSettings asRead;
        QVERIFY(port.readSettings(asRead));
        QVERIFY(port.writeSettings(serial::instrumentLineSettings(asRead)));

        const QMap<QString, qint64> got = dcbFields(port.request("state"));
        // Wine keeps no XonLim, XoffLim or ErrorChar (it reports fixed values);
        // what the program writes there is checked in lineDiscipline.
        const QMap<QString, qint64> expected{
            {"BaudRate", 57600}, {"fBinary", 1},       {"fParity", 0},         {"fOutxCtsFlow", 0},
            {"fOutxDsrFlow", 0}, {"fDtrControl", 1},   {"fDsrSensitivity", 0}, {"fTXContinueOnXoff", 0},
            {"fOutX", 1},        {"fInX", 1},          {"fErrorChar", 0},      {"fNull", 0},
            {"fRtsControl", 1},  {"fAbortOnError", 0}, {"ByteSize", 8},        {"Parity", 0},
            {"StopBits", 0},     {"XonChar", 0x11},    {"XoffChar", 0x13},     {"EofChar", 0},
            {"EvtChar", 0},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QVERIFY2(got.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(QString("%1=%2").arg(it.key()).arg(got[it.key()]), QString("%1=%2").arg(it.key()).arg(it.value()));
        }

        termios t{};
        QVERIFY(meter.readTerminalSettings(t));
        QCOMPARE(cfgetospeed(&t), speed_t(B57600));
        QCOMPARE(cfgetispeed(&t), speed_t(B57600));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(t.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(IXON | IXOFF));
        QCOMPARE(t.c_cc[VSTART], cc_t(0x11));
        QCOMPARE(t.c_cc[VSTOP], cc_t(0x13));
    }

    // Every member the line discipline names is set, whatever another program
    // left there, and every other member is kept as read.
    void lineDiscipline_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<qint64>("word");
        QTest::addColumn<qint64>("dword");
        QTest::newRow("every bit set before") << 0xff << qint64(0x1ffff) << qint64(0xffff) << qint64(0xffffffff);
        QTest::newRow("every bit clear before") << 0 << qint64(0) << qint64(0) << qint64(0);
    }

    void lineDiscipline()
    {
        QFETCH(int, fill);
        QFETCH(qint64, flags);
        QFETCH(qint64, word);
        QFETCH(qint64, dword);
        WinePort port(*prefix);
        const QMap<QString, qint64> got
            = dcbFields(port.request("apply " + QByteArray::number(fill) + ' ' + kInstrumentLine));
        const QMap<QString, qint64> expected{
            {"DCBlength", dword},
            {"BaudRate", 57600},
            {"fBinary", 1},
            {"fParity", 0},
            {"fOutxCtsFlow", 0},
            {"fOutxDsrFlow", 0},
            {"fDtrControl", 1},
            {"fDsrSensitivity", 0},
            {"fTXContinueOnXoff", 0},
            {"fOutX", 1},
            {"fInX", 1},
            {"fErrorChar", 0},
            {"fNull", 0},
            {"fRtsControl", 1},
            {"fAbortOnError", 0},
            {"fDummy2", flags},
            {"wReserved", word},
            {"XonLim", 2},
            {"XoffLim", 20},
            {"ByteSize", 8},
            {"Parity", 0},
            {"StopBits", 0},
            {"XonChar", 0x11},
            {"XoffChar", 0x13},
            {"ErrorChar", 0x3f},
            {"EofChar", 0},
            {"EvtChar", 0},
            {"wReserved1", word},
        };
        QCOMPARE(got.size(), expected.size());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(QString("%1=%2").arg(it.key()).arg(got.value(it.key(), -1)),
                     QString("%1=%2").arg(it.key()).arg(it.value()));
    }

    // The program's search over COM1 to COM126 on the Win32 port.
    void search_data()
    {
        QTest::addColumn<QList<int>>("meters");
        QTest::addColumn<QList<int>>("silent");
        QTest::addColumn<QList<int>>("refusing");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<Link::SearchResult>("result");
        QTest::addColumn<int>("foundOn");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        const QList<int> none;
        // 300 ms from the configured port to an answer at the first try.
        QTest::newRow("no port at all") << none << none << none << none << Link::SearchResult::NoPort << 0 << 0 << 1000;
        QTest::newRow("meter on COM1") << QList{1} << none << none << none << Link::SearchResult::Found << 1 << 300
                                       << 1300;
        QTest::newRow("meter on COM12, eleven missing ports before it")
            << QList{12} << none << none << none << Link::SearchResult::Found << 12 << 300 << 1300;
        QTest::newRow("meter on COM126") << QList{126} << none << none << none << Link::SearchResult::Found << 126
                                         << 300 << 1300;
        QTest::newRow("two meters: the lower number")
            << QList{7, 3} << none << none << none << Link::SearchResult::Found << 3 << 300 << 1300;
        QTest::newRow("a port refusing the settings is skipped at once")
            << none << none << QList{4} << none << Link::SearchResult::NotFound << 0 << 0 << 1000;
        QTest::newRow("a silent port costs three tries")
            << none << QList{2} << none << none << Link::SearchResult::NotFound << 0 << 1200 << 2400;
        QTest::newRow("a port held by another program does not count")
            << none << none << none << QList{3} << Link::SearchResult::NoPort << 0 << 0 << 1000;
        QTest::newRow("held and refusing ports before the meter")
            << QList{5} << none << QList{2} << QList{1} << Link::SearchResult::Found << 5 << 300 << 1300;
    }

    void search()
    {
        QFETCH(QList<int>, meters);
        QFETCH(QList<int>, silent);
        QFETCH(QList<int>, refusing);
        QFETCH(QList<int>, held);
        QFETCH(Link::SearchResult, result);
        QFETCH(int, foundOn);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        for (int n : meters)
            meterAt(n);
        for (int n : silent) {
            sim::Config quiet = quickMeter();
            quiet.faults.silent = true;
            meterAt(n, quiet);
        }
        for (int n : refusing + held)
            plainFileAt(n);
        // The other program: a handle of its own, which lets others share the port.
        WinePort holder(*prefix);
        for (int n : held)
            QCOMPARE(holder.request("hold " + QByteArray::number(n)), QByteArray("held"));

        session::InstrumentSession session(shortSwitchTimings(), std::make_unique<WinePort>(*prefix), boxes);
        QList<int> tried;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(session.findInstrument([&](int n) { tried << n; }), result);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= minMs && took < maxMs, qPrintable(QString::number(took)));
        QCOMPARE(session.link().portOpen(), result == Link::SearchResult::Found);
        if (result == Link::SearchResult::Found) {
            QCOMPARE(tried.last(), foundOn);
            QCOMPARE(tried.size(), foundOn);
            QCOMPARE(instruments->at(foundOn).received(), QByteArray("\r"));
        } else {
            QCOMPARE(tried.size(), 126);
        }
        for (int n : meters) {
            if (n != foundOn)
                QCOMPARE(instruments->at(n).received(), QByteArray());
        }
        QVERIFY(boxes.texts.isEmpty());
    }

    // A directory and a record read through the Win32 port, with the
    // exchange's waits: the bytes the meter keeps, in the time the line takes.
    void exchange_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<int>("position");
        // One drain tick, one echo tick and one response tick at least.
        QTest::addColumn<int>("floorMs");
        QTest::newRow("SAT") << true << 5 << 50 + 50 + 50;
        QTest::newRow("TV") << false << 3 << 1000 + 100 + 50;
    }

    void exchange()
    {
        QFETCH(bool, sat);
        QFETCH(int, position);
        QFETCH(int, floorMs);
        sim::SimulatedInstrument &meter = meterAt(1);
        session::InstrumentSession session(shortSwitchTimings(), std::make_unique<WinePort>(*prefix), boxes);
        QCOMPARE(session.findInstrument([](int) {}), Link::SearchResult::Found);
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? session.switchToSat(none) : session.switchToTv(none);
        const session::ReadResult<QList<int>> directory = session.readDirectory();
        QCOMPARE(directory.value, sat ? (QList<int>{0, 1, 2, 5, 7, 12, 33, 98}) : (QList<int>{0, 3, 4, 10, 61}));

        QByteArray stored;
        meter.withEngine(
            [&](sim::Engine &e) { stored = e.memory(sat ? sim::Mode::Sat : sim::Mode::Tv).record(position); });
        meter.clearLogs();
        QElapsedTimer clock;
        clock.start();
        const QByteArray response
            = sat ? session.readSatRecord(position)->response : session.readTvRecord(position)->response;
        const qint64 took = clock.elapsed();
        QCOMPARE(meter.received(), QByteArray("MS0") + QByteArray::number(position) + '\r');
        QCOMPARE(response, stored);
        QVERIFY2(took >= floorMs - 5 && took < floorMs + 1500, qPrintable(QString::number(took)));
        QVERIFY(boxes.texts.isEmpty());
    }

    // The cable pulled in the middle of a record: the same outcome on the
    // Win32 port as on the Linux one. The handle stays open and every query
    // fails, so the read ends as on a silent meter, with its one box, and the
    // dead port costs no processor time while the ticks poll it.
    void unpluggedDuringARead_data()
    {
        QTest::addColumn<bool>("wine");
        QTest::newRow("Linux port") << false;
        QTest::newRow("Win32 port under Wine") << true;
    }

    void unpluggedDuringARead()
    {
        QFETCH(bool, wine);
        sim::SimulatedInstrument &meter = meterAt(1);
        std::unique_ptr<serial::Port> port;
        if (wine)
            port = std::make_unique<WinePort>(*prefix);
        else
            port = std::make_unique<serial::QtSerialPort>(instruments->table());
        session::InstrumentSession session(shortSwitchTimings(), std::move(port), boxes);
        QCOMPARE(session.findInstrument([](int) {}), Link::SearchResult::Found);
        const session::SwitchSteps none{[] {}, [](bool) {}};
        session.switchToSat(none);
        QVERIFY(session.readDirectory());
        sim::Faults faults = meter.faults();
        faults.unplugAfterBytes = 100;
        meter.setFaults(faults);
        const session::ReadResult<protocol::SatView> record = session.readSatRecord(5);
        QVERIFY(!record);
        QCOMPARE(record.failure, session::Failure::Exchange);
        QCOMPARE(boxes.texts, QStringList{"ERROR Reading SAT-mode."});
        QVERIFY(session.link().portOpen());
        const double cpuMs = processorMsWhileWaiting(1000);
        QVERIFY2(cpuMs < 200, qPrintable(QString::number(cpuMs)));
        QCOMPARE(boxes.texts.size(), 1);
        // A search closes it, and finds nothing there now.
        QCOMPARE(session.findInstrument([](int) {}), Link::SearchResult::NoPort);
        QVERIFY(!session.link().portOpen());
    }
};

QTEST_GUILESS_MAIN(TestWin32Port)
#include "tst_win32port.moc"
