#pragma once

#include "serial/port.h"
#include "win32/line.h"

namespace serial {

// The program's line settings as the Win32 port takes them, and back. Both
// directions keep every value the other can hold.
win32::Line win32Line(const LineSettings &settings);
LineSettings lineSettings(const win32::Line &line);

}
