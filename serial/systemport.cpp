/*
 * Chooses the port class at compile time; outside Windows the table moves into the new port.
 */
#include "serial/systemport.h"

#ifdef Q_OS_WIN
#include "serial/winserialport.h"
#else
#include "serial/qtserialport.h"
#endif

namespace serial {

std::unique_ptr<Port> makeSystemPort([[maybe_unused]] PortTable table)
{
#ifdef Q_OS_WIN
    return std::make_unique<WinSerialPort>();
#else
    return std::make_unique<QtSerialPort>(std::move(table));
#endif
}

}
