#include "serial/win32line.h"

namespace serial {

namespace {
// Win32's NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY.
constexpr unsigned char kNoParity = 0, kOddParity = 1, kEvenParity = 2, kMarkParity = 3, kSpaceParity = 4;
// ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS.
constexpr unsigned char kOneStop = 0, kOneAndHalfStop = 1, kTwoStop = 2;
}

win32::Line win32Line(const LineSettings &s)
{
    win32::Line line;
    line.baudRate = static_cast<unsigned long>(s.baudRate);
    line.byteSize = static_cast<unsigned char>(s.dataBits);
    switch (s.parity) {
    case QSerialPort::OddParity:
        line.parity = kOddParity;
        break;
    case QSerialPort::EvenParity:
        line.parity = kEvenParity;
        break;
    case QSerialPort::MarkParity:
        line.parity = kMarkParity;
        break;
    case QSerialPort::SpaceParity:
        line.parity = kSpaceParity;
        break;
    default:
        line.parity = kNoParity;
        break;
    }
    switch (s.stopBits) {
    case QSerialPort::OneAndHalfStop:
        line.stopBits = kOneAndHalfStop;
        break;
    case QSerialPort::TwoStop:
        line.stopBits = kTwoStop;
        break;
    default:
        line.stopBits = kOneStop;
        break;
    }
    switch (s.flowControl) {
    case QSerialPort::SoftwareControl:
        line.flow = win32::Line::Flow::XonXoff;
        break;
    case QSerialPort::HardwareControl:
        line.flow = win32::Line::Flow::Hardware;
        break;
    default:
        line.flow = win32::Line::Flow::None;
        break;
    }
    line.dataTerminalReady = s.dataTerminalReady;
    line.requestToSend = s.requestToSend;
    return line;
}

LineSettings lineSettings(const win32::Line &line)
{
    LineSettings s;
    s.baudRate = qint32(line.baudRate);
    s.dataBits = QSerialPort::DataBits(line.byteSize);
    switch (line.parity) {
    case kOddParity:
        s.parity = QSerialPort::OddParity;
        break;
    case kEvenParity:
        s.parity = QSerialPort::EvenParity;
        break;
    case kMarkParity:
        s.parity = QSerialPort::MarkParity;
        break;
    case kSpaceParity:
        s.parity = QSerialPort::SpaceParity;
        break;
    default:
        s.parity = QSerialPort::NoParity;
        break;
    }
    s.stopBits = line.stopBits == kTwoStop ? QSerialPort::TwoStop
        : line.stopBits == kOneAndHalfStop ? QSerialPort::OneAndHalfStop
                                           : QSerialPort::OneStop;
    switch (line.flow) {
    case win32::Line::Flow::XonXoff:
        s.flowControl = QSerialPort::SoftwareControl;
        break;
    case win32::Line::Flow::Hardware:
        s.flowControl = QSerialPort::HardwareControl;
        break;
    case win32::Line::Flow::None:
        s.flowControl = QSerialPort::NoFlowControl;
        break;
    }
    s.dataTerminalReady = line.dataTerminalReady;
    s.requestToSend = line.requestToSend;
    return s;
}

}
