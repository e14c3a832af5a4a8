#include "serial/port.h"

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

}
