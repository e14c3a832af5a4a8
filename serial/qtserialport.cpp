#include "serial/qtserialport.h"

#include <QFileInfo>
#include <QPointer>

namespace serial {

LineSettings instrumentLineSettings(LineSettings s)
{
    s.baudRate = 57600;
    s.dataBits = QSerialPort::Data8;
    s.parity = QSerialPort::NoParity;
    s.stopBits = QSerialPort::OneStop;
    s.flowControl = QSerialPort::SoftwareControl;
    s.dataTerminalReady = true;
    s.requestToSend = true;
    return s;
}

QtSerialPort::QtSerialPort(PortTable table, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort()
{
    m_port->close();
}

Port::OpenResult QtSerialPort::open(int portNumber)
{
    close();
    const QString device = m_table ? m_table(portNumber) : QString();
    if (device.isEmpty() || !QFileInfo::exists(device))
        return OpenResult::Missing;
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        switch (m_port->error()) {
        case QSerialPort::DeviceNotFoundError:
            return OpenResult::Missing;
        case QSerialPort::PermissionError:
            return OpenResult::Busy;
        default:
            return OpenResult::Failed;
        }
    }
    m_open = true;
    return OpenResult::Opened;
}

bool QtSerialPort::readSettings(LineSettings &s)
{
    if (!m_open)
        return false;
    s.baudRate = m_port->baudRate();
    s.dataBits = m_port->dataBits();
    s.parity = m_port->parity();
    s.stopBits = m_port->stopBits();
    s.flowControl = m_port->flowControl();
    // Devices without modem lines (pseudo-terminals, some adapters) cannot
    // report them; that leaves the two flags as they were.
    const QSerialPort::PinoutSignals pins = m_port->pinoutSignals();
    s.dataTerminalReady = pins.testFlag(QSerialPort::DataTerminalReadySignal);
    s.requestToSend = pins.testFlag(QSerialPort::RequestToSendSignal);
    return m_open;
}

bool QtSerialPort::writeSettings(const LineSettings &s)
{
    if (!m_open)
        return false;
    const bool ok = m_port->setBaudRate(s.baudRate) && m_port->setDataBits(s.dataBits)
        && m_port->setParity(s.parity) && m_port->setStopBits(s.stopBits)
        && m_port->setFlowControl(s.flowControl);
    // Raising DTR and RTS fails on devices without modem lines ("Inappropriate
    // ioctl for device" on a pseudo-terminal); the line works without them.
    m_port->setDataTerminalReady(s.dataTerminalReady);
    m_port->setRequestToSend(s.requestToSend);
    return ok && m_open;
}

std::optional<qint64> QtSerialPort::bytesWaiting()
{
    if (!m_open)
        return std::nullopt;
    return m_port->bytesAvailable();
}

qint64 QtSerialPort::read(char *data, qint64 maxBytes)
{
    if (!m_open || maxBytes <= 0)
        return 0;
    const qint64 n = qMin(maxBytes, m_port->bytesAvailable());
    if (n <= 0)
        return 0;
    return qMax<qint64>(0, m_port->read(data, n));
}

void QtSerialPort::write(const char *data, qint64 count)
{
    if (!m_open || count <= 0)
        return;
    m_port->write(data, count);
    m_port->flush();
}

void QtSerialPort::close()
{
    m_open = false;
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialPort::isOpen() const
{
    return m_open;
}

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_open)
        return;
    m_open = false;
    // The error comes from inside the port's own read notifier, which close()
    // deletes; close once control is back in the event loop.
    QPointer<QSerialPort> port = m_port;
    QMetaObject::invokeMethod(this, [this, port] {
        if (port && !m_open && port->isOpen())
            port->close();
    }, Qt::QueuedConnection);
}

}
