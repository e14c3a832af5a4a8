#pragma once

// The serial port on the Win32 API. No Qt here: this builds with a Windows
// cross-compiler and runs under Wine in the tests, as it does in the program.

#include "win32/line.h"

#include <optional>
#include <string>
#include <windows.h>

namespace win32 {

// "\\.\COMn": the one path form for every port number, COM1 to COM9 and beyond.
std::string devicePath(int portNumber);

// Sets every member of `dcb` that the line discipline needs and leaves the
// rest as read (DCBlength, fDummy2, wReserved, wReserved1):
// the line's rate, data bits, parity and stop bits; binary transfer; no DSR
// flow control or sensitivity; after sending XOFF nothing is sent before XON;
// XON/XOFF (0x11/0x13) with XonLim 2 and XoffLim 20 when the line asks for it,
// else CTS and RTS handshake or no flow control; no error replacement ('?' is
// kept as the replacement character), NUL bytes kept, no abort on errors, no
// end-of-file or event character.
void applyLine(DCB &dcb, const serial::LineSettings &line);
// The part of `dcb` that line settings describe.
serial::LineSettings lineOf(const DCB &dcb);

// One open serial port, or none.
class ComPort
{
public:
    // Far longer than any command takes at the line's rate.
    static constexpr unsigned long WriteTimeoutMs = 500;

    ComPort() = default;
    ~ComPort();
    ComPort(const ComPort &) = delete;
    ComPort &operator=(const ComPort &) = delete;

    // Opens "\\.\COMn" for reading and writing, exclusively, synchronous.
    // An open port is closed first.
    serial::OpenResult open(int portNumber);
    // GetCommState into `dcb` (whose DCBlength is set first).
    bool readState(DCB &dcb);
    bool writeState(const DCB &dcb);
    // The line of the state read last is what writeLine() changes; it also
    // bounds every write to WriteTimeoutMs, leaving the read time-outs as read.
    bool readLine(serial::LineSettings &line);
    bool writeLine(const serial::LineSettings &line);
    // Received bytes waiting (ClearCommError's cbInQue, clearing any line
    // error); empty when the query fails. A port that fails the query or a
    // read has gone away (an unplugged adapter); its handle stays open until
    // close(), and every query fails meanwhile.
    std::optional<unsigned long> waiting();
    // Reads at most maxBytes, and never more than are waiting, so it returns at once.
    unsigned long read(char *data, unsigned long maxBytes);
    // Whether all of it was written is not reported: the line has no use for it.
    void write(const char *data, unsigned long count);
    // GetCommTimeouts on the open port.
    bool readTimeouts(COMMTIMEOUTS &timeouts) const;
    void close();
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    bool boundWrites();

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DCB m_state{};
    bool m_haveState = false;
};

}
