#pragma once

#include "serial/port.h"
#include "serial/porttable.h"

#include <QObject>
#include <QSerialPort>

namespace serial {

// What a failed QSerialPort::open() counts as.
Port::OpenResult openResultFor(QSerialPort::SerialPortError error);

// QSerialPort reads whatever the device delivers into a buffer of its own,
// without limit unless told one, also while a box holds up the receive tick.
// Bounded, the rest stays in the driver, whose XON/XOFF holds the line back.
// Above the tick's 10000-byte limit, so that its warning can still be seen.
inline constexpr qint64 PortReadBufferBytes = 16384;

// Port on top of QSerialPort.
//
// Qt 6.4 reports a vanished device (an unplugged adapter, a closed
// pseudo-terminal) by emitting errorOccurred(ReadError) over and over with the
// port still open and a core busy. The first read or resource error therefore
// counts as the device going away: the device itself is closed as soon as
// control is back in the event loop, while the port stays open for the
// program, as a handle to a vanished device does, until it closes it. Until
// then every query fails and nothing is written.
//
// QSerialPort::open() also applies line settings, so a device that opens but
// refuses them fails there. Such a device still counts as opened: it is held
// open without QSerialPort, and reading its settings fails.
class QtSerialPort
    : public QObject
    , public Port
{
    Q_OBJECT
public:
    explicit QtSerialPort(PortTable table = systemPortName, QObject *parent = nullptr);
    ~QtSerialPort() override;

    OpenResult open(int portNumber) override;
    bool readSettings(LineSettings &settings) override;
    bool writeSettings(const LineSettings &settings) override;
    std::optional<qint64> bytesWaiting() override;
    qint64 read(char *data, qint64 maxBytes) override;
    void write(const char *data, qint64 count) override;
    void close() override;
    bool isOpen() const override;

private:
    void onError(QSerialPort::SerialPortError error);
    bool ready() const { return m_open && !m_failed && m_port->isOpen(); }

    PortTable m_table;
    QSerialPort *m_port;
    bool m_open = false;
    // The device went away while open.
    bool m_failed = false;
    // The device opened without QSerialPort, or -1.
    int m_plainHandle = -1;
};

}
