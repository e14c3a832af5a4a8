#include "win32/comport.h"

#include <algorithm>
#include <cstdio>

namespace win32 {

std::string devicePath(int portNumber)
{
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", portNumber);
    return path;
}

void applyLine(DCB &dcb, const Line &line)
{
    dcb.BaudRate = line.baudRate;
    dcb.ByteSize = line.byteSize;
    dcb.Parity = line.parity;
    dcb.StopBits = line.stopBits;
    dcb.fBinary = 1;
    dcb.fParity = line.parity != NOPARITY;
    const bool xonXoff = line.flow == Line::Flow::XonXoff;
    const bool hardware = line.flow == Line::Flow::Hardware;
    dcb.fOutxCtsFlow = hardware;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = line.dataTerminalReady ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = xonXoff;
    dcb.fInX = xonXoff;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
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

Line lineOf(const DCB &dcb)
{
    Line line;
    line.baudRate = dcb.BaudRate;
    line.byteSize = dcb.ByteSize;
    line.parity = dcb.Parity;
    line.stopBits = dcb.StopBits;
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        line.flow = Line::Flow::Hardware;
    else if (dcb.fOutX && dcb.fInX)
        line.flow = Line::Flow::XonXoff;
    line.dataTerminalReady = dcb.fDtrControl == DTR_CONTROL_ENABLE;
    line.requestToSend = dcb.fRtsControl == RTS_CONTROL_ENABLE;
    return line;
}

ComPort::~ComPort()
{
    close();
}

ComPort::OpenResult ComPort::open(int portNumber)
{
    close();
    const std::string path = devicePath(portNumber);
    // Share mode 0: a port another program holds is not ours to probe.
    m_handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_handle != INVALID_HANDLE_VALUE)
        return OpenResult::Opened;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return OpenResult::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return OpenResult::Busy;
    default:
        return OpenResult::Failed;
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
    DCB copy = dcb;
    return isOpen() && SetCommState(m_handle, &copy) != 0;
}

bool ComPort::readLine(Line &line)
{
    m_haveState = readState(m_state);
    if (m_haveState)
        line = lineOf(m_state);
    return m_haveState;
}

bool ComPort::writeLine(const Line &line)
{
    if (!m_haveState)
        return false;
    DCB dcb = m_state;
    applyLine(dcb, line);
    return writeState(dcb) && boundWrites();
}

bool ComPort::boundWrites()
{
    // A meter that sends XOFF and never XON would otherwise hold a write, and
    // the program with it, for ever. The read time-outs stay as they are:
    // reads never ask for more than is waiting.
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(m_handle, &timeouts))
        return false;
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
    const DWORD wanted = std::min(maxBytes, *available);
    if (wanted == 0)
        return 0;
    DWORD got = 0;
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
    m_handle = INVALID_HANDLE_VALUE;
    m_haveState = false;
}

}
