#pragma once

#include <QString>

#include <functional>

namespace serial {

inline constexpr int FirstPortNumber = 1;
inline constexpr int LastPortNumber = 126;

// The device behind port number n (1 to 126), or an empty string for none.
// On Windows n is "COMn"; on Linux the numbers are shared out over the usual
// device families:
//   COM1-COM32   /dev/ttyUSB0-31   (USB serial adapters)
//   COM33-COM64  /dev/ttyACM0-31   (USB CDC-ACM devices)
//   COM65-COM96  /dev/ttyS0-31     (built-in UARTs)
//   COM97-COM126 /dev/ttyAMA0-29   (ARM board UARTs)
QString systemPortName(int n);

// Which device each port number names. The program uses systemPortName; the
// demo and the tests point numbers at pseudo-terminals.
using PortTable = std::function<QString(int n)>;

// `table` with `device` as port number 1, for a meter behind a device that
// the table does not name (a Bluetooth serial link, a name under /dev/serial/).
PortTable withFirstPort(const QString &device, PortTable table = systemPortName);

}
