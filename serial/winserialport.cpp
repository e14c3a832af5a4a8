#include "serial/winserialport.h"

#include "serial/win32line.h"

#include <algorithm>
#include <limits>

namespace serial {

namespace {
unsigned long byteCount(qint64 n)
{
    return static_cast<unsigned long>(std::clamp<qint64>(n, 0, std::numeric_limits<long>::max()));
}
}

Port::OpenResult WinSerialPort::open(int portNumber)
{
    switch (m_port.open(portNumber)) {
    case win32::ComPort::OpenResult::Opened:
        return OpenResult::Opened;
    case win32::ComPort::OpenResult::Missing:
        return OpenResult::Missing;
    case win32::ComPort::OpenResult::Busy:
        return OpenResult::Busy;
    case win32::ComPort::OpenResult::Failed:
        break;
    }
    return OpenResult::Failed;
}

bool WinSerialPort::readSettings(LineSettings &settings)
{
    win32::Line line;
    if (!m_port.readLine(line))
        return false;
    settings = lineSettings(line);
    return true;
}

bool WinSerialPort::writeSettings(const LineSettings &settings)
{
    return m_port.writeLine(win32Line(settings));
}

std::optional<qint64> WinSerialPort::bytesWaiting()
{
    const std::optional<unsigned long> waiting = m_port.waiting();
    if (!waiting)
        return std::nullopt;
    return qint64(*waiting);
}

qint64 WinSerialPort::read(char *data, qint64 maxBytes)
{
    return qint64(m_port.read(data, byteCount(maxBytes)));
}

void WinSerialPort::write(const char *data, qint64 count)
{
    m_port.write(data, byteCount(count));
}

}
