#pragma once

// The program's own words for a serial line and for opening a port. Plain C++
// without Qt or <windows.h>: the port layer uses them on every system, and the
// Win32 core, which builds without Qt, takes them as they are. Each port maps
// them to its own API: QSerialPort's enums on Linux, a DCB on Windows.

#include <algorithm>
#include <cstdint>
#include <utility>

namespace serial {

enum class OpenResult {
    Opened,
    Missing, // no such device
    Busy, // held by another program
    Failed, // exists but cannot be opened
};

// The number of data bits, 5 to 8.
enum class DataBits : std::uint8_t { Five = 5, Six, Seven, Eight };
enum class Parity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : std::uint8_t { One, OneAndHalf, Two };
enum class FlowControl : std::uint8_t { None, XonXoff, Hardware };

// The line settings the program reads from a port, changes and writes back.
struct LineSettings
{
    std::int32_t baudRate = 9600;
    DataBits dataBits = DataBits::Eight;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flowControl = FlowControl::None;
    // DTR and RTS raised while the port is open (RTS only without hardware flow control).
    bool dataTerminalReady = false;
    bool requestToSend = false;

    bool operator==(const LineSettings &) const = default;
};

// A port API's value of one of the program's, in a table of pairs (ours,
// theirs), and back; the first entry's for a value without one.
template<class Table, class Ours>
auto portValue(const Table &table, Ours value)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.first == value; });
    return (it == table.end() ? table.front() : *it).second;
}

template<class Table, class Theirs>
auto ownValue(const Table &table, Theirs value)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.second == value; });
    return (it == table.end() ? table.front() : *it).first;
}

}
