#include "sim/engineport.h"

#include <algorithm>
#include <cstring>

namespace sim {

EnginePort::EnginePort(const Config &config, int portNumber)
    : m_engine(config)
    , m_portNumber(portNumber)
{
    m_clock.start();
}

serial::OpenResult EnginePort::open(int portNumber)
{
    if (portNumber != m_portNumber || m_unplugged)
        return OpenResult::Missing;
    if (m_engine.config().faults.refuseOpen)
        return OpenResult::Busy;
    m_open = true;
    return OpenResult::Opened;
}

bool EnginePort::readSettings(serial::LineSettings &settings)
{
    settings = m_settings;
    return m_open;
}

bool EnginePort::writeSettings(const serial::LineSettings &settings)
{
    if (m_open)
        m_settings = settings;
    return m_open;
}

void EnginePort::receive()
{
    const bool unplug
        = m_schedule.pump(m_clock.elapsed(), m_engine.config().paced, [this](const char *data, qsizetype n) {
              m_received.append(data, n);
              return n;
          });
    // The line is gone; what came before it stays to be read.
    if (unplug)
        m_unplugged = true;
}

std::optional<qint64> EnginePort::bytesWaiting()
{
    if (!m_open)
        return std::nullopt;
    receive();
    if (m_unplugged && m_received.isEmpty())
        return std::nullopt;
    return m_received.size();
}

qint64 EnginePort::read(char *data, qint64 maxBytes)
{
    if (!m_open)
        return 0;
    receive();
    const qint64 n = std::min<qint64>(maxBytes, m_received.size());
    std::memcpy(data, m_received.constData(), size_t(n));
    m_received.remove(0, n);
    return n;
}

void EnginePort::write(const char *data, qint64 count)
{
    if (!m_open || m_unplugged)
        return;
    receive();
    const qint64 now = m_clock.elapsed();
    m_schedule.add(m_engine.feed(QByteArrayView(data, count), now), now);
}

void EnginePort::close()
{
    // What the instrument still sends goes nowhere.
    m_open = false;
    m_received.clear();
    m_schedule.clear();
    m_engine.hangUp();
}

}
