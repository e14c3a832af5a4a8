/*
 * Joins the engine to the serial port interface. write feeds the engine and queues its output in
 * m_schedule; receive moves what is due by now, together with the noise, into m_received, where
 * read takes it from. The calls that read, write or change the noise run receive first, so that
 * the line is up to date before anything changes.
 */
#include "sim/engineport.h"

#include <algorithm>
#include <cstring>

namespace sim {

EnginePort::EnginePort(const Config &config, int portNumber, const serial::Clock *clock)
    : m_engine(config)
    , m_clock(clock)
    , m_portNumber(portNumber)
{
    m_ownClock.start();
}

void EnginePort::setFaults(const Faults &faults)
{
    Config c = m_engine.config();
    c.faults = faults;
    m_engine.setConfig(c);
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
    if (m_unplugged)
        return;
    const auto arrive = [this](const char *data, qsizetype n) {
        m_received.append(data, n);
        m_sent.append(data, n);
        return n;
    };
    const qint64 t = now();
    // The line is gone; what came before it stays to be read.
    if (m_schedule.pump(t, m_engine.config().paced, arrive)) {
        m_unplugged = true;
        m_noise.stop();
        return;
    }
    m_noise.pump(t, arrive);
}

void EnginePort::startBabble(int bytesPerSecond)
{
    // Credits the time so far at the old rate; without this a changed rate would apply back to the
    // last pump.
    receive();
    if (m_noise.startBabble(now(), bytesPerSecond))
        m_schedule.restartClock(now());
}

void EnginePort::stopBabble()
{
    // What it sent until now stays on the line.
    receive();
    m_noise.stopBabble();
}

void EnginePort::setBursts(int periodMs, int bytes, const QByteArray &text)
{
    receive();
    m_noise.setBursts(now(), periodMs, bytes, text);
}

void EnginePort::clearLogs()
{
    m_log.clear();
    m_logTimes.clear();
    m_sent.clear();
}

std::optional<qint64> EnginePort::bytesWaiting()
{
    if (!m_open)
        return std::nullopt;
    receive();
    // After an unplug the count is still given until the queue is drained, so the last bytes can
    // be read before the port reports no value.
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
    const qint64 t = now();
    // Runs before the engine is fed, so a handler that changes the faults affects this same write.
    if (onWrite)
        onWrite(QByteArrayView(data, count));
    m_log.append(data, count);
    // One time for each byte, so that an index into m_log fits m_logTimes too: 4 bytes add the
    // same time four times.
    m_logTimes.insert(m_logTimes.size(), count, t);
    m_schedule.add(m_engine.feed(QByteArrayView(data, count), t), t, m_noise.babbling());
}

void EnginePort::close()
{
    // What the instrument still sends goes nowhere.
    m_open = false;
    m_received.clear();
    m_schedule.clear();
    // Without this a half-typed line would run together with the first command after the next
    // open.
    m_engine.hangUp();
}

}
