// The simulated meters of a Windows test under Wine. Windows has no
// pseudo-terminal, so this program of the host starts the test (Wine's loader
// and the test, the command line after this program's name) and serves meters
// on pseudo-terminals that the test's Wine prefix ($WINEPREFIX) names COMn, as
// the test asks for them. The test asks on its standard output, one line after
// "@meterhost " each, and reads the answer, one line, on its standard input;
// everything else it writes goes on to this program's standard output. The
// exit status is the test's.
//
//   meterhost <wine loader> <test.exe> [arguments]
//
// Requests (n a COM number, bytes in hex, times in ms of this machine's
// monotonic clock); each is answered "ok ..." or "error <why>":
//   add n <switch ms> <paced 0|1> <silent 0|1>   a meter on COMn from now on
//   fault n <row of the in-step table>           that row's fault starts
//   bursts n <period ms> <bytes>                 bursts of babble, or none with a period of 0
//   babble n <0|1>                               continuous babble starts or stops
//   unplug n                                     the line goes away at once
//   clear n                                      forgets what was received
//   received n                                   -> ok <bytes the meter received>
//   times n                                      -> ok <when each of them arrived ...>
//   stored n <sat|tv> <position>                 -> ok <the record the meter keeps there>
//   now                                          -> ok <this machine's clock>

#include "sim/simulatedinstrument.h"
#include "support/linefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

class MeterHost
{
public:
    explicit MeterHost(const QString &prefix)
        : m_devices(QDir(prefix).filePath(QStringLiteral("dosdevices")))
    {}

    QByteArray answer(const QByteArray &request)
    {
        const QList<QByteArray> words = request.split(' ');
        const QByteArray &what = words.value(0);
        if (what == "now") {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return "ok " + QByteArray::number(std::chrono::duration<double, std::milli>(now).count(), 'f', 3);
        }
        const int n = words.value(1).toInt();
        if (what == "add")
            return add(n, words.value(2).toInt(), words.value(3) == "1", words.value(4) == "1");
        const auto found = m_meters.find(n);
        if (found == m_meters.end())
            return "error no meter on COM" + QByteArray::number(n);
        sim::SimulatedInstrument &meter = *found->second;
        if (what == "fault") {
            const std::optional<LineFault> fault = lineFault(request.mid(request.indexOf(' ', 6) + 1));
            if (!fault)
                return "error no such row";
            startFault(meter, *fault);
        } else if (what == "bursts") {
            meter.setBursts(words.value(2).toInt(), words.value(3).toInt());
        } else if (what == "babble") {
            words.value(2) == "1" ? meter.startBabble() : meter.stopBabble();
        } else if (what == "unplug") {
            meter.unplug();
        } else if (what == "clear") {
            meter.clearLogs();
        } else if (what == "received") {
            return "ok " + meter.received().toHex();
        } else if (what == "times") {
            QByteArray times = "ok";
            for (const qint64 t : meter.receivedTimes())
                times += ' ' + QByteArray::number(t);
            return times;
        } else if (what == "stored") {
            QByteArray record;
            const sim::Mode mode = words.value(2) == "tv" ? sim::Mode::Tv : sim::Mode::Sat;
            meter.withEngine([&](sim::Engine &e) { record = e.memory(mode).record(words.value(3).toInt()); });
            return "ok " + record.toHex();
        } else {
            return "error unknown request";
        }
        return "ok";
    }

private:
    QByteArray add(int n, int switchMs, bool paced, bool silent)
    {
        sim::Config config;
        config.switchMs = switchMs;
        config.paced = paced;
        config.faults.silent = silent;
        auto meter = std::make_unique<sim::SimulatedInstrument>(config);
        const QString link = m_devices.filePath(QStringLiteral("com%1").arg(n));
        QFile::remove(link);
        if (!meter->isPlugged() || !QFile::link(meter->portName(), link))
            return "error cannot serve COM" + QByteArray::number(n);
        m_meters[n] = std::move(meter);
        return "ok";
    }

    QDir m_devices;
    std::map<int, std::unique_ptr<sim::SimulatedInstrument>> m_meters;
};

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList command = app.arguments().mid(1);
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (command.size() < 2 || prefix.isEmpty()) {
        std::fprintf(stderr, "usage: WINEPREFIX=<prefix> meterhost <wine loader> <test.exe> [arguments]\n");
        return 2;
    }
    MeterHost host(prefix);
    QProcess test;
    test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QByteArray marker = "@meterhost ";
    const auto serve = [&] {
        while (test.canReadLine()) {
            const QByteArray line = test.readLine();
            if (line.startsWith(marker)) {
                test.write(host.answer(line.mid(marker.size()).trimmed()) + '\n');
            } else {
                std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                std::fflush(stdout);
            }
        }
    };
    QObject::connect(&test, &QProcess::readyReadStandardOutput, serve);
    QObject::connect(&test, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus status) {
        serve();
        const QByteArray rest = test.readAll();
        std::fwrite(rest.constData(), 1, size_t(rest.size()), stdout);
        app.exit(status == QProcess::NormalExit ? code : 1);
    });
    QObject::connect(&test, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            std::fprintf(stderr, "meterhost: cannot start %s\n", qPrintable(command.first()));
            app.exit(1);
        }
    });
    test.start(command.takeFirst(), command);
    return app.exec();
}
