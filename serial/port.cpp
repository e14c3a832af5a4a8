/*
 * Overwrites the line fields in its own copy of the settings, leaving the caller's unchanged.
 */
#include "serial/port.h"

namespace serial {

LineSettings instrumentLineSettings(LineSettings s)
{
    s.baudRate = 57600;
    s.dataBits = DataBits::Eight;
    s.parity = Parity::None;
    s.stopBits = StopBits::One;
    s.flowControl = FlowControl::XonXoff;
    s.dataTerminalReady = true;
    s.requestToSend = true;
    return s;
}

}
