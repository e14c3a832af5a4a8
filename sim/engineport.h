#pragma once

#include "serial/port.h"
#include "sim/engine.h"
#include "sim/schedule.h"

#include <QByteArray>
#include <QElapsedTimer>

namespace sim {

// The simulated instrument inside the program, behind the port interface, for
// systems without pseudo-terminals (the demo on Windows). It is port number
// `portNumber` and no other; what the instrument sends arrives at the line
// rate as the clock runs, each time the program asks what is waiting.
class EnginePort : public serial::Port
{
public:
    explicit EnginePort(const Config &config = {}, int portNumber = 1);

    Engine &engine() { return m_engine; }

    OpenResult open(int portNumber) override;
    bool readSettings(serial::LineSettings &settings) override;
    bool writeSettings(const serial::LineSettings &settings) override;
    std::optional<qint64> bytesWaiting() override;
    qint64 read(char *data, qint64 maxBytes) override;
    void write(const char *data, qint64 count) override;
    void close() override;
    bool isOpen() const override { return m_open; }

private:
    // What has arrived by now moved into the receive queue.
    void receive();

    Engine m_engine;
    Schedule m_schedule;
    QElapsedTimer m_clock;
    QByteArray m_received;
    serial::LineSettings m_settings;
    int m_portNumber;
    bool m_open = false;
    bool m_unplugged = false;
};

}
