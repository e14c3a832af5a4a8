#pragma once

#include "serial/port.h"
#include "serial/porttable.h"

#include <memory>

namespace serial {

// This system's serial port: the Win32 port on Windows, where port n is COMn
// and the table is not consulted; QSerialPort on the devices of the table elsewhere.
std::unique_ptr<Port> makeSystemPort(PortTable table);

}
