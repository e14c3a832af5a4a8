/*
 * Translates between the program's line settings and a Win32 DCB, and runs one serial port through
 * a synchronous handle. Changing the line takes an order of calls: open(), then a readLine() that
 * succeeds, then writeLine(), which lays the new settings over the state that was read. Closing or
 * reopening the port forgets that state. Reading asks the driver how much is waiting before it
 * calls ReadFile, while writing relies on the time-out that writeLine() sets.
 */
#include "win32/comport.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace win32 {

namespace {
using serial::FlowControl;
using serial::Parity;
using serial::StopBits;

// The program's parities and stop bits beside Win32's.
constexpr std::array<std::pair<Parity, BYTE>, 5> kParities{{
    {Parity::None, NOPARITY},
    {Parity::Odd, ODDPARITY},
    {Parity::Even, EVENPARITY},
    {Parity::Mark, MARKPARITY},
    {Parity::Space, SPACEPARITY},
}};
constexpr std::array<std::pair<StopBits, BYTE>, 3> kStopBits{{
    {StopBits::One, ONESTOPBIT},
    {StopBits::OneAndHalf, ONE5STOPBITS},
    {StopBits::Two, TWOSTOPBITS},
}};
}

std::string devicePath(int portNumber)
{
    // The prefix takes 7 characters, an int at most 11 and the terminator 1, so 32 bytes hold any
    // number; 12 gives \\.\COM12.
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", portNumber);
    return path;
}

void applyLine(DCB &dcb, const serial::LineSettings &line)
{
    dcb.BaudRate = static_cast<DWORD>(line.baudRate);
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = serial::portValue(kParities, line.parity);
    dcb.StopBits = serial::portValue(kStopBits, line.stopBits);
    dcb.fBinary = 1;
    dcb.fParity = line.parity != Parity::None;
    const bool xonXoff = line.flowControl == FlowControl::XonXoff;
    const bool hardware = line.flowControl == FlowControl::Hardware;
    dcb.fOutxCtsFlow = hardware;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = line.dataTerminalReady ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = xonXoff;
    dcb.fInX = xonXoff;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    // With hardware flow control the driver runs RTS itself, so requestToSend counts only without
    // it.
    dcb.fRtsControl
        = hardware ? RTS_CONTROL_HANDSHAKE : (line.requestToSend ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
    dcb.fAbortOnError = 0;
    dcb.XonLim = 2;
    dcb.XoffLim = 20;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
}

// Not an exact inverse of applyLine(): hardware flow control written with requestToSend set reads
// back with it clear, because RTS is then in handshake mode.
serial::LineSettings lineOf(const DCB &dcb)
{
    serial::LineSettings line;
    line.baudRate = static_cast<std::int32_t>(dcb.BaudRate);
    line.dataBits = static_cast<serial::DataBits>(dcb.ByteSize);
    line.parity = serial::ownValue(kParities, dcb.Parity);
    line.stopBits = serial::ownValue(kStopBits, dcb.StopBits);
    // Either half of the CTS/RTS pair counts as hardware flow control and wins over XON/XOFF,
    // which needs both directions. A DCB with only fOutX set matches neither branch and keeps the
    // default of LineSettings.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        line.flowControl = FlowControl::Hardware;
    else if (dcb.fOutX && dcb.fInX)
        line.flowControl = FlowControl::XonXoff;
    line.dataTerminalReady = dcb.fDtrControl == DTR_CONTROL_ENABLE;
    line.requestToSend = dcb.fRtsControl == RTS_CONTROL_ENABLE;
    return line;
}

ComPort::~ComPort()
{
    close();
}

serial::OpenResult ComPort::open(int portNumber)
{
    // Share mode 0 would make a port already open here refuse its own reopening, so the old handle
    // goes first. This also drops the saved state, even when the new open fails.
    close();
    const std::string path = devicePath(portNumber);
    // Share mode 0: a port another program holds is not ours to probe.
    m_handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_handle != INVALID_HANDLE_VALUE)
        return serial::OpenResult::Opened;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return serial::OpenResult::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return serial::OpenResult::Busy;
    default:
        return serial::OpenResult::Failed;
    }
}

bool ComPort::readState(DCB &dcb)
{
    if (!isOpen())
        return false;
    dcb = DCB{};
    dcb.DCBlength = sizeof(DCB);
    return GetCommState(m_handle, &dcb) != 0;
}

bool ComPort::writeState(const DCB &dcb)
{
    // SetCommState takes a pointer to a non-const DCB, hence the copy.
    DCB copy = dcb;
    return isOpen() && SetCommState(m_handle, &copy) != 0;
}

bool ComPort::readLine(serial::LineSettings &line)
{
    // A failed read also invalidates an earlier state, so writeLine() refuses until a read
    // succeeds; `line` is then left untouched.
    m_haveState = readState(m_state);
    if (m_haveState)
        line = lineOf(m_state);
    return m_haveState;
}

bool ComPort::writeLine(const serial::LineSettings &line)
{
    if (!m_haveState)
        return false;
    // m_state itself is not updated, so each call starts from the state read last, not from the
    // line written last.
    DCB dcb = m_state;
    applyLine(dcb, line);
    // When only the time-outs fail, the result is false although the new line settings are already
    // in force.
    return writeState(dcb) && boundWrites();
}

bool ComPort::readTimeouts(COMMTIMEOUTS &timeouts) const
{
    return isOpen() && GetCommTimeouts(m_handle, &timeouts) != 0;
}

bool ComPort::boundWrites()
{
    // A meter that sends XOFF and never XON would otherwise hold a write, and
    // the program with it, for ever. The read time-outs stay as they are:
    // reads never ask for more than is waiting.
    COMMTIMEOUTS timeouts{};
    // SetCommTimeouts replaces the whole structure, so the read time-outs must be fetched first to
    // survive.
    if (!readTimeouts(timeouts))
        return false;
    // The limit is multiplier times byte count plus constant, so a zero multiplier makes it 500 ms
    // for a write of any length.
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
    return SetCommTimeouts(m_handle, &timeouts) != 0;
}

std::optional<unsigned long> ComPort::waiting()
{
    if (!isOpen())
        return std::nullopt;
    DWORD errors = 0;
    COMSTAT status{};
    // A vanished device fails here until the program closes the handle.
    if (!ClearCommError(m_handle, &errors, &status))
        return std::nullopt;
    return status.cbInQue;
}

unsigned long ComPort::read(char *data, unsigned long maxBytes)
{
    const std::optional<unsigned long> available = waiting();
    if (!available || maxBytes == 0)
        return 0;
    // With 10 bytes waiting and room for 4 this asks for 4; with 3 waiting and room for 64 it asks
    // for 3, so ReadFile need not wait for more.
    const DWORD wanted = std::min(maxBytes, *available);
    if (wanted == 0)
        return 0;
    DWORD got = 0;
    // A failed read returns 0 just as an idle line does; waiting() is what tells a failing port
    // from a quiet one.
    if (!ReadFile(m_handle, data, wanted, &got, nullptr))
        return 0;
    return got;
}

void ComPort::write(const char *data, unsigned long count)
{
    if (!isOpen() || count == 0)
        return;
    // A write that times out is a failed write: the echo wait notices what is missing.
    DWORD written = 0;
    WriteFile(m_handle, data, count, &written, nullptr);
}

void ComPort::close()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    // Resetting the handle makes a second close() harmless, which open() and the destructor rely
    // on.
    m_handle = INVALID_HANDLE_VALUE;
    m_haveState = false;
}

}
