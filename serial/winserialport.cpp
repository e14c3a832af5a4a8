/*
 * Converts between the interface's signed 64-bit byte counts and the unsigned long counts that
 * m_port works with.
 */
#include "serial/winserialport.h"

#include <algorithm>
#include <limits>

namespace serial {

namespace {
unsigned long byteCount(qint64 n)
{
    // A negative count becomes 0, and 3000000000 becomes 2147483647, the maximum of long on
    // Windows.
    return static_cast<unsigned long>(std::clamp<qint64>(n, 0, std::numeric_limits<long>::max()));
}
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
