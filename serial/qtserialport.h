#pragma once

#include "serial/port.h"
#include "serial/porttable.h"

#include <QObject>
#include <QSerialPort>

namespace serial {

// Port on top of QSerialPort.
//
// Qt 6.4 reports a vanished device (an unplugged adapter, a closed
// pseudo-terminal) by emitting errorOccurred(ReadError) over and over with the
// port still open and a core busy. The first read or resource error therefore
// counts as the port going away: from then on no port is open, and the device
// itself is closed as soon as control is back in the event loop.
class QtSerialPort : public QObject, public Port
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

    PortTable m_table;
    QSerialPort *m_port;
    bool m_open = false;
};

}
