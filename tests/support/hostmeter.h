#pragma once

// A simulated meter on this machine's side of Wine, for a Windows test: the
// test runs under tests/host/meterhost, which serves each meter on a
// pseudo-terminal that the test's Wine prefix names COMn. The program reaches
// it through its own Win32 port on COMn; the test asks the host on its
// standard output and reads the answer on its standard input.

#include "support/linefaults.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <cstdio>

class HostMeter
{
public:
    struct Options
    {
        int switchMs = 20;
        bool paced = true;
        bool silent = false;
    };

    HostMeter(int portNumber, Options options)
        : m_number(QByteArray::number(portNumber))
    {
        m_served = ask("add " + m_number + ' ' + QByteArray::number(options.switchMs) + ' '
                       + QByteArray::number(int(options.paced)) + ' ' + QByteArray::number(int(options.silent)))
                       .has_value();
    }
    HostMeter(const HostMeter &) = delete;
    HostMeter &operator=(const HostMeter &) = delete;

    // False when the host could not serve it (or the test runs without one).
    bool served() const { return m_served; }

    QByteArray received() const { return QByteArray::fromHex(ask("received " + m_number).value_or(QByteArray())); }
    // In this process's QElapsedTimer::msecsSinceReference() terms.
    QList<qint64> receivedTimes() const
    {
        const double offset = clockOffset();
        QList<qint64> times;
        for (const QByteArray &t : ask("times " + m_number).value_or(QByteArray()).split(' ')) {
            if (!t.isEmpty())
                times << qRound64(t.toDouble() - offset);
        }
        return times;
    }
    void clearLogs() { ask("clear " + m_number); }
    void unplug() { ask("unplug " + m_number); }
    void stopBabble() { ask("babble " + m_number + " 0"); }
    void setBursts(int periodMs, int bytes)
    {
        ask("bursts " + m_number + ' ' + QByteArray::number(periodMs) + ' ' + QByteArray::number(bytes));
    }
    void startFault(const LineFault &fault) { ask("fault " + m_number + ' ' + fault.name); }
    // What the meter keeps at a position, as it sends it.
    QByteArray stored(sim::Mode mode, int position) const
    {
        return QByteArray::fromHex(
            ask("stored " + m_number + (mode == sim::Mode::Sat ? " sat " : " tv ") + QByteArray::number(position))
                .value_or(QByteArray()));
    }

private:
    // The answer after "ok", or nothing when the host refused.
    static std::optional<QByteArray> ask(const QByteArray &request)
    {
        std::fputs(("@meterhost " + request + '\n').constData(), stdout);
        std::fflush(stdout);
        static QFile answers;
        if (!answers.isOpen() && !answers.open(stdin, QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray answer = answers.readLine().trimmed();
        if (answer != "ok" && !answer.startsWith("ok ")) {
            qWarning("meterhost: %s: %s", request.left(40).constData(), answer.constData());
            return std::nullopt;
        }
        return answer.mid(3);
    }

    // The host's clock less this process's, from the quickest of a few round trips.
    static double clockOffset()
    {
        double offset = 0;
        qint64 quickest = -1;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer trip;
            trip.start();
            const double host = ask("now").value_or(QByteArray()).toDouble();
            const qint64 took = trip.nsecsElapsed();
            if (quickest < 0 || took < quickest) {
                quickest = took;
                offset = host - (double(trip.msecsSinceReference()) + took / 2e6);
            }
        }
        return offset;
    }

    QByteArray m_number;
    bool m_served = false;
};

inline void startFault(HostMeter &meter, const LineFault &fault)
{
    meter.startFault(fault);
}
