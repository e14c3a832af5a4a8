#pragma once

#include "serial/port.h"
#include "win32/comport.h"

namespace serial {

// The program's port on Windows: the Win32 core (win32/comport.h) behind the
// port interface. Port n is "\\.\COMn"; no port table is consulted.
class WinSerialPort : public Port
{
public:
    OpenResult open(int portNumber) override { return m_port.open(portNumber); }
    bool readSettings(LineSettings &settings) override { return m_port.readLine(settings); }
    bool writeSettings(const LineSettings &settings) override { return m_port.writeLine(settings); }
    std::optional<qint64> bytesWaiting() override;
    qint64 read(char *data, qint64 maxBytes) override;
    void write(const char *data, qint64 count) override;
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }

private:
    win32::ComPort m_port;
};

}
