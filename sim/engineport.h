#pragma once

#include "serial/pacer.h"
#include "serial/port.h"
#include "sim/engine.h"
#include "sim/noise.h"
#include "sim/schedule.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <functional>

namespace sim {

// The simulated instrument inside the program, behind the port interface, for
// systems without pseudo-terminals (the demo on Windows) and for the tests on
// virtual time. It is port number `portNumber` and no other; what the
// instrument sends arrives at the line rate as the clock runs, each time the
// program asks what is waiting.
class EnginePort : public serial::Port
{
public:
    // On a clock of its own, or on `clock`, which outlives the port.
    explicit EnginePort(const Config &config = {}, int portNumber = 1, const serial::Clock *clock = nullptr);

    Engine &engine() { return m_engine; }
    // As SimulatedInstrument::setFaults: the engine's memory and state stay as they are.
    void setFaults(const Faults &faults);

    OpenResult open(int portNumber) override;
    bool readSettings(serial::LineSettings &settings) override;
    bool writeSettings(const serial::LineSettings &settings) override;
    std::optional<qint64> bytesWaiting() override;
    qint64 read(char *data, qint64 maxBytes) override;
    void write(const char *data, qint64 count) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    // Output beside the instrument's answers, as SimulatedInstrument has it.
    void startBabble(int bytesPerSecond = Schedule::LineBytesPerSecond);
    void stopBabble();
    void setBursts(int periodMs, int bytes, const QByteArray &text = {});

    // Everything the program wrote, when each byte of it came on the port's
    // clock, and everything the instrument sent.
    QByteArray received() const { return m_log; }
    QList<qint64> receivedTimes() const { return m_logTimes; }
    QByteArray sent() const { return m_sent; }
    void clearLogs();
    // Told of what the program writes, before the instrument takes it in.
    std::function<void(QByteArrayView)> onWrite;

private:
    qint64 now() const { return m_clock ? m_clock->now() : m_ownClock.elapsed(); }
    // What has arrived by now moved into the receive queue.
    void receive();

    Engine m_engine;
    Schedule m_schedule;
    Noise m_noise;
    const serial::Clock *m_clock;
    QElapsedTimer m_ownClock;
    QByteArray m_received;
    QByteArray m_log;
    QList<qint64> m_logTimes;
    QByteArray m_sent;
    serial::LineSettings m_settings;
    int m_portNumber;
    bool m_open = false;
    bool m_unplugged = false;
};

}
