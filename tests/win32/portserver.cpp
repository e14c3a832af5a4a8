// The Win32 port of the program, driven line by line from standard input, so
// that a test on the other side of Wine runs the program's search and
// exchanges through it. Every answer is one line that ends with the port's
// state, "open=1" or "open=0":
//   open N                 opened | missing | busy | failed
//   readline               ok BAUD DATABITS PARITY STOPBITS FLOW DTR RTS | fail
//   writeline BAUD DATABITS PARITY STOPBITS FLOW DTR RTS      ok | fail
//   state                  ok NAME=VALUE ... (every DCB member) | fail
//   timeouts               ok READINTERVAL READMULTIPLIER READCONSTANT WRITEMULTIPLIER WRITECONSTANT
//                          (the port's COMMTIMEOUTS, in ms) | fail
//   apply FILL BAUD DATABITS PARITY STOPBITS FLOW DTR RTS
//                          ok NAME=VALUE ...: a DCB with every byte FILL (0 to
//                          255), as the line discipline leaves it
//   waiting                ok N | fail
//   read N                 ok HEX
//   write HEX              ok
//   close                  ok
//   hold N                 held | failed ERROR  (another handle on COMn, sharing allowed)
//   release                ok
//   quit
// PARITY, STOPBITS and FLOW are the values of the program's line settings in
// their order: PARITY 0 (none) to 4 (space), STOPBITS 0 (one), 1 (one and a
// half) or 2 (two), FLOW 0 (none), 1 (XON/XOFF) or 2 (hardware).
#include "win32/comport.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string hex(const char *data, unsigned long n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned long i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string unhex(const std::string &text)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string stateText(const DCB &d)
{
    std::ostringstream out;
    out << "DCBlength=" << d.DCBlength << " BaudRate=" << d.BaudRate << " fBinary=" << d.fBinary
        << " fParity=" << d.fParity << " fOutxCtsFlow=" << d.fOutxCtsFlow << " fOutxDsrFlow=" << d.fOutxDsrFlow
        << " fDtrControl=" << d.fDtrControl << " fDsrSensitivity=" << d.fDsrSensitivity
        << " fTXContinueOnXoff=" << d.fTXContinueOnXoff << " fOutX=" << d.fOutX << " fInX=" << d.fInX
        << " fErrorChar=" << d.fErrorChar << " fNull=" << d.fNull << " fRtsControl=" << d.fRtsControl
        << " fAbortOnError=" << d.fAbortOnError << " fDummy2=" << d.fDummy2 << " wReserved=" << d.wReserved
        << " XonLim=" << d.XonLim << " XoffLim=" << d.XoffLim
        << " ByteSize=" << unsigned(static_cast<unsigned char>(d.ByteSize))
        << " Parity=" << unsigned(static_cast<unsigned char>(d.Parity))
        << " StopBits=" << unsigned(static_cast<unsigned char>(d.StopBits))
        << " XonChar=" << unsigned(static_cast<unsigned char>(d.XonChar))
        << " XoffChar=" << unsigned(static_cast<unsigned char>(d.XoffChar))
        << " ErrorChar=" << unsigned(static_cast<unsigned char>(d.ErrorChar))
        << " EofChar=" << unsigned(static_cast<unsigned char>(d.EofChar))
        << " EvtChar=" << unsigned(static_cast<unsigned char>(d.EvtChar)) << " wReserved1=" << d.wReserved1;
    return out.str();
}

serial::LineSettings readLine(std::istream &in)
{
    serial::LineSettings line;
    int dataBits = 0, parity = 0, stopBits = 0, flow = 0;
    in >> line.baudRate >> dataBits >> parity >> stopBits >> flow >> line.dataTerminalReady >> line.requestToSend;
    line.dataBits = static_cast<serial::DataBits>(dataBits);
    line.parity = static_cast<serial::Parity>(parity);
    line.stopBits = static_cast<serial::StopBits>(stopBits);
    line.flowControl = static_cast<serial::FlowControl>(flow);
    return line;
}

const char *openText(serial::OpenResult result)
{
    switch (result) {
    case serial::OpenResult::Opened:
        return "opened";
    case serial::OpenResult::Missing:
        return "missing";
    case serial::OpenResult::Busy:
        return "busy";
    case serial::OpenResult::Failed:
        break;
    }
    return "failed";
}

}

int main()
{
    win32::ComPort port;
    HANDLE held = INVALID_HANDLE_VALUE;
    std::vector<char> buffer;
    std::string request;
    while (std::getline(std::cin, request)) {
        std::istringstream in(request);
        std::string verb;
        in >> verb;
        std::string answer;
        if (verb == "open") {
            int n = 0;
            in >> n;
            answer = openText(port.open(n));
        } else if (verb == "readline") {
            serial::LineSettings line;
            if (port.readLine(line)) {
                std::ostringstream out;
                out << "ok " << line.baudRate << ' ' << int(line.dataBits) << ' ' << int(line.parity) << ' '
                    << int(line.stopBits) << ' ' << int(line.flowControl) << ' ' << line.dataTerminalReady << ' '
                    << line.requestToSend;
                answer = out.str();
            } else {
                answer = "fail";
            }
        } else if (verb == "writeline") {
            answer = port.writeLine(readLine(in)) ? "ok" : "fail";
        } else if (verb == "apply") {
            int fill = 0;
            in >> fill;
            DCB dcb;
            std::memset(&dcb, fill, sizeof dcb);
            win32::applyLine(dcb, readLine(in));
            answer = "ok " + stateText(dcb);
        } else if (verb == "state") {
            DCB dcb;
            answer = port.readState(dcb) ? "ok " + stateText(dcb) : "fail";
        } else if (verb == "timeouts") {
            COMMTIMEOUTS t{};
            if (port.readTimeouts(t)) {
                std::ostringstream out;
                out << "ok " << t.ReadIntervalTimeout << ' ' << t.ReadTotalTimeoutMultiplier << ' '
                    << t.ReadTotalTimeoutConstant << ' ' << t.WriteTotalTimeoutMultiplier << ' '
                    << t.WriteTotalTimeoutConstant;
                answer = out.str();
            } else {
                answer = "fail";
            }
        } else if (verb == "waiting") {
            const std::optional<unsigned long> waiting = port.waiting();
            answer = waiting ? "ok " + std::to_string(*waiting) : "fail";
        } else if (verb == "read") {
            unsigned long n = 0;
            in >> n;
            buffer.resize(n);
            const unsigned long got = port.read(buffer.data(), n);
            answer = "ok " + hex(buffer.data(), got);
        } else if (verb == "write") {
            std::string data;
            in >> data;
            const std::string bytes = unhex(data);
            port.write(bytes.data(), static_cast<unsigned long>(bytes.size()));
            answer = "ok";
        } else if (verb == "close") {
            port.close();
            answer = "ok";
        } else if (verb == "hold") {
            int n = 0;
            in >> n;
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            held = CreateFileA(win32::devicePath(n).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            answer = held != INVALID_HANDLE_VALUE ? "held" : "failed " + std::to_string(GetLastError());
        } else if (verb == "release") {
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
            answer = "ok";
        } else if (verb == "quit") {
            break;
        } else {
            answer = "unknown";
        }
        std::cout << answer << " open=" << port.isOpen() << std::endl;
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return 0;
}
