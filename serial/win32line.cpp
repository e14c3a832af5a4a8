/*
 * Translates line settings between Qt's terms and Win32's, in both directions. Each table pairs
 * the two values once and both lookups search it, so a listed value survives the round trip. The
 * first entry doubles as the fallback for a value that is not listed, so its position matters.
 */
#include "serial/win32line.h"

#include <algorithm>
#include <array>
#include <utility>

namespace serial {

namespace {
// Qt's names beside Win32's numbers: NOPARITY to SPACEPARITY, ONESTOPBIT to TWOSTOPBITS.
constexpr std::array<std::pair<QSerialPort::Parity, unsigned char>, 5> kParities{{
    {QSerialPort::NoParity, 0},
    {QSerialPort::OddParity, 1},
    {QSerialPort::EvenParity, 2},
    {QSerialPort::MarkParity, 3},
    {QSerialPort::SpaceParity, 4},
}};
// The Win32 codes are not Qt's numbers: OneStop is 1 in Qt, but 1 means one and a half stop bits
// here, so a plain cast would change the setting.
constexpr std::array<std::pair<QSerialPort::StopBits, unsigned char>, 3> kStopBits{{
    {QSerialPort::OneStop, 0},
    {QSerialPort::OneAndHalfStop, 1},
    {QSerialPort::TwoStop, 2},
}};
constexpr std::array<std::pair<QSerialPort::FlowControl, win32::Line::Flow>, 3> kFlows{{
    {QSerialPort::NoFlowControl, win32::Line::Flow::None},
    {QSerialPort::SoftwareControl, win32::Line::Flow::XonXoff},
    {QSerialPort::HardwareControl, win32::Line::Flow::Hardware},
}};

// The Win32 value of a Qt one; the first entry's for a value without one.
template<class Table, class Qt>
auto win32Of(const Table &table, Qt value)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.first == value; });
    return (it == table.end() ? table.front() : *it).second;
}

// The reverse search, by second member: parity 2 gives EvenParity, while an unlisted 9 gives
// NoParity, the first entry.
template<class Table, class Win32>
auto qtOf(const Table &table, Win32 value)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.second == value; });
    return (it == table.end() ? table.front() : *it).first;
}
}

win32::Line win32Line(const LineSettings &s)
{
    win32::Line line;
    line.baudRate = static_cast<unsigned long>(s.baudRate);
    // Qt's enumerators equal the bit count, Data8 being 8, so a cast does without a table, and
    // without its fallback.
    line.byteSize = static_cast<unsigned char>(s.dataBits);
    line.parity = win32Of(kParities, s.parity);
    line.stopBits = win32Of(kStopBits, s.stopBits);
    line.flow = win32Of(kFlows, s.flowControl);
    line.dataTerminalReady = s.dataTerminalReady;
    line.requestToSend = s.requestToSend;
    return line;
}

LineSettings lineSettings(const win32::Line &line)
{
    LineSettings s;
    s.baudRate = qint32(line.baudRate);
    s.dataBits = QSerialPort::DataBits(line.byteSize);
    s.parity = qtOf(kParities, line.parity);
    s.stopBits = qtOf(kStopBits, line.stopBits);
    s.flowControl = qtOf(kFlows, line.flow);
    s.dataTerminalReady = line.dataTerminalReady;
    s.requestToSend = line.requestToSend;
    return s;
}

}
