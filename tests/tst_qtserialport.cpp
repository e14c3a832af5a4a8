/*
 * Checks how serial errors and device paths that are no serial ports show up as results of the
 * Port interface. One test hands QSerialPort error codes straight to the mapping function. The
 * other takes real paths through open, settings, byte count and close, and holds the process's
 * descriptor count after that against the count before.
 */
#include "serial/qtserialport.h"

#include <QDir>
#include <QTest>

using serial::Port;
using serial::QtSerialPort;

Q_DECLARE_METATYPE(Port::OpenResult)
Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

class TestQtSerialPort : public QObject
{
    Q_OBJECT

    static int openDescriptors()
    {
        // The System filter lets in links that lead to devices, pipes and sockets. The listing may
        // count its own descriptor, so the number means something only against another one taken
        // the same way.
        return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size());
    }

private slots:
    void openErrorCountsAs_data()
    {
        QTest::addColumn<QSerialPort::SerialPortError>("error");
        QTest::addColumn<Port::OpenResult>("result");
        QTest::newRow("no such device") << QSerialPort::DeviceNotFoundError << Port::OpenResult::Missing;
        QTest::newRow("held or not allowed") << QSerialPort::PermissionError << Port::OpenResult::Busy;
        QTest::newRow("settings refused") << QSerialPort::UnsupportedOperationError << Port::OpenResult::Failed;
        QTest::newRow("device gone") << QSerialPort::ResourceError << Port::OpenResult::Failed;
        QTest::newRow("anything else") << QSerialPort::UnknownError << Port::OpenResult::Failed;
    }

    void openErrorCountsAs()
    {
        QFETCH(QSerialPort::SerialPortError, error);
        QFETCH(Port::OpenResult, result);
        QCOMPARE(serial::openResultFor(error), result);
    }

    // Devices that are no serial ports: open, read settings, write settings
    // and close, each as the search calls them.
    void devicesThatAreNoSerialPorts_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<Port::OpenResult>("result");
        QTest::newRow("opens but has no line settings") << "/dev/null" << Port::OpenResult::Opened;
        QTest::newRow("no such device") << "/dev/no-such-serial-device" << Port::OpenResult::Missing;
        // The root directory exists, so this is not Missing, but a directory cannot be opened for
        // writing.
        QTest::newRow("cannot be opened for writing") << "/" << Port::OpenResult::Failed;
    }

    void devicesThatAreNoSerialPorts()
    {
        QFETCH(QString, device);
        QFETCH(Port::OpenResult, result);
        const int descriptors = openDescriptors();
        // Only number 7 resolves to the device.
        QtSerialPort port([device](int n) { return n == 7 ? device : QString(); });
        QCOMPARE(port.open(7), result);
        QCOMPARE(port.isOpen(), result == Port::OpenResult::Opened);
        serial::LineSettings settings;
        // Both calls must fail on each row: /dev/null opens but is no terminal, and the other two
        // never open.
        QVERIFY(!port.readSettings(settings));
        QVERIFY(!port.writeSettings(serial::instrumentLineSettings(settings)));
        QCOMPARE(port.bytesWaiting(), std::nullopt);
        // Close also runs after a failed open.
        port.close();
        QVERIFY(!port.isOpen());
        QCOMPARE(openDescriptors(), descriptors);
    }
};

QTEST_GUILESS_MAIN(TestQtSerialPort)
#include "tst_qtserialport.moc"
