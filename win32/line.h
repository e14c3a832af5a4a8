#pragma once

// What the program chooses of a serial line on Windows. Plain C++ without
// <windows.h>, so that the program's port layer can fill it on any system;
// applyLine() in comport.h turns it into a DCB.

namespace win32 {

struct Line
{
    enum class Flow : unsigned char { None, XonXoff, Hardware };

    unsigned long baudRate = 9600;
    unsigned char byteSize = 8;
    // NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY (0 to 4).
    unsigned char parity = 0;
    // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS (0 to 2).
    unsigned char stopBits = 0;
    Flow flow = Flow::None;
    // DTR and RTS raised while the port is open (RTS only without hardware flow control).
    bool dataTerminalReady = false;
    bool requestToSend = false;

    bool operator==(const Line &) const = default;
};

}
