#pragma once

#include "win32/line.h"

#include <QtGlobal>

#include <optional>

namespace serial {

// The instrument's line: 57600 baud, 8N1, XON/XOFF both ways, DTR and RTS raised.
LineSettings instrumentLineSettings(LineSettings asRead);

// The seven operations the program needs of a serial port.
class Port
{
public:
    using OpenResult = serial::OpenResult;

    virtual ~Port() = default;

    virtual OpenResult open(int portNumber) = 0;
    virtual bool readSettings(LineSettings &settings) = 0;
    virtual bool writeSettings(const LineSettings &settings) = 0;
    // Received bytes waiting; empty when the query fails.
    virtual std::optional<qint64> bytesWaiting() = 0;
    // Reads at most maxBytes and never more than are waiting, so it never waits.
    virtual qint64 read(char *data, qint64 maxBytes) = 0;
    virtual void write(const char *data, qint64 count) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}
