#include "serial/qtserialport.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <array>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace serial {

namespace {
// The program's line words beside QSerialPort's; QSerialPort's "unknown"
// values read as the first entry's.
constexpr std::array<std::pair<DataBits, QSerialPort::DataBits>, 4> kDataBits{{
    {DataBits::Eight, QSerialPort::Data8},
    {DataBits::Seven, QSerialPort::Data7},
    {DataBits::Six, QSerialPort::Data6},
    {DataBits::Five, QSerialPort::Data5},
}};
constexpr std::array<std::pair<Parity, QSerialPort::Parity>, 5> kParities{{
    {Parity::None, QSerialPort::NoParity},
    {Parity::Odd, QSerialPort::OddParity},
    {Parity::Even, QSerialPort::EvenParity},
    {Parity::Mark, QSerialPort::MarkParity},
    {Parity::Space, QSerialPort::SpaceParity},
}};
constexpr std::array<std::pair<StopBits, QSerialPort::StopBits>, 3> kStopBits{{
    {StopBits::One, QSerialPort::OneStop},
    {StopBits::OneAndHalf, QSerialPort::OneAndHalfStop},
    {StopBits::Two, QSerialPort::TwoStop},
}};
constexpr std::array<std::pair<FlowControl, QSerialPort::FlowControl>, 3> kFlows{{
    {FlowControl::None, QSerialPort::NoFlowControl},
    {FlowControl::XonXoff, QSerialPort::SoftwareControl},
    {FlowControl::Hardware, QSerialPort::HardwareControl},
}};

#ifdef Q_OS_UNIX
// QSerialPort's software flow control also sets IXANY, which lets any received
// byte restart output after XOFF; output is to resume on XON alone. When XOFF
// and XON go out for input is the kernel's fixed choice, not a terminal setting.
bool exactXonXoff(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    t.c_iflag &= ~tcflag_t(IXANY);
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}
#endif
}

QtSerialPort::QtSerialPort(PortTable table, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_port(new QSerialPort(this))
{
    m_port->setReadBufferSize(PortReadBufferBytes);
    connect(m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort()
{
    close();
}

Port::OpenResult openResultFor(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return Port::OpenResult::Missing;
    case QSerialPort::PermissionError:
        return Port::OpenResult::Busy;
    default:
        return Port::OpenResult::Failed;
    }
}

Port::OpenResult QtSerialPort::open(int portNumber)
{
    close();
    const QString device = m_table ? m_table(portNumber) : QString();
    if (device.isEmpty())
        return OpenResult::Missing;
#ifdef Q_OS_UNIX
    // The file system settles a number without a device before QSerialPort
    // takes a lock file for it. (Windows ports are no file-system entries.)
    if (!QFileInfo::exists(device))
        return OpenResult::Missing;
#endif
    m_port->setPortName(device);
    if (m_port->open(QIODevice::ReadWrite)) {
        m_open = true;
        return OpenResult::Opened;
    }
    const OpenResult result = openResultFor(m_port->error());
#ifdef Q_OS_UNIX
    if (result == OpenResult::Failed) {
        // Opened as QSerialPort opens it, but without its line settings.
        m_plainHandle = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_plainHandle >= 0) {
            m_open = true;
            return OpenResult::Opened;
        }
    }
#endif
    return result;
}

bool QtSerialPort::readSettings(LineSettings &s)
{
    if (!ready())
        return false;
    s.baudRate = m_port->baudRate();
    s.dataBits = ownValue(kDataBits, m_port->dataBits());
    s.parity = ownValue(kParities, m_port->parity());
    s.stopBits = ownValue(kStopBits, m_port->stopBits());
    s.flowControl = ownValue(kFlows, m_port->flowControl());
    // Devices without modem lines (pseudo-terminals, some adapters) report
    // none, and both flags then read as lowered.
    const QSerialPort::PinoutSignals pins = m_port->pinoutSignals();
    s.dataTerminalReady = pins.testFlag(QSerialPort::DataTerminalReadySignal);
    s.requestToSend = pins.testFlag(QSerialPort::RequestToSendSignal);
    return ready();
}

bool QtSerialPort::writeSettings(const LineSettings &s)
{
    if (!ready())
        return false;
    bool ok = m_port->setBaudRate(s.baudRate) && m_port->setDataBits(portValue(kDataBits, s.dataBits))
        && m_port->setParity(portValue(kParities, s.parity)) && m_port->setStopBits(portValue(kStopBits, s.stopBits))
        && m_port->setFlowControl(portValue(kFlows, s.flowControl));
#ifdef Q_OS_UNIX
    if (ok && s.flowControl == FlowControl::XonXoff)
        ok = exactXonXoff(int(m_port->handle()));
#endif
    // Raising DTR and RTS fails on devices without modem lines ("Inappropriate
    // ioctl for device" on a pseudo-terminal); the line works without them.
    m_port->setDataTerminalReady(s.dataTerminalReady);
    m_port->setRequestToSend(s.requestToSend);
    return ok && ready();
}

std::optional<qint64> QtSerialPort::bytesWaiting()
{
    if (!ready())
        return std::nullopt;
    return m_port->bytesAvailable();
}

qint64 QtSerialPort::read(char *data, qint64 maxBytes)
{
    if (!ready() || maxBytes <= 0)
        return 0;
    const qint64 n = qMin(maxBytes, m_port->bytesAvailable());
    if (n <= 0)
        return 0;
    return qMax<qint64>(0, m_port->read(data, n));
}

void QtSerialPort::write(const char *data, qint64 count)
{
    if (!ready() || count <= 0)
        return;
    m_port->write(data, count);
    m_port->flush();
}

void QtSerialPort::close()
{
    m_open = false;
    m_failed = false;
    if (m_port->isOpen())
        m_port->close();
#ifdef Q_OS_UNIX
    if (m_plainHandle >= 0)
        ::close(m_plainHandle);
#endif
    m_plainHandle = -1;
}

bool QtSerialPort::isOpen() const
{
    return m_open;
}

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_open || m_failed)
        return;
    // The handle stays the program's until it closes it; only the device goes.
    m_failed = true;
    // The error comes from inside the port's own read notifier, which close()
    // deletes; close once control is back in the event loop, unless the program
    // closed the port (and perhaps opened it again) meanwhile.
    QPointer<QSerialPort> port = m_port;
    QMetaObject::invokeMethod(
        this,
        [this, port] {
            if (port && m_failed && port->isOpen())
                port->close();
        },
        Qt::QueuedConnection);
}

}
