#pragma once

#include "base/messagesink.h"
#include "serial/port.h"
#include "serial/porttable.h"
#include "serial/timing.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
namespace app {
class OneProgram;
}
namespace windows {
class TForm1;
class TForm2;
class TForm4;
}

// Sets up the application, creates the three windows in their order (the main
// window runs its first search before the other two exist), opens the saved
// records it was given, runs the event loop until the main window is closed
// and returns the exit code, always 0. `started`, if given, runs once the
// records are open, before the event loop.
using ProgramStarted = std::function<void(windows::TForm1 &, windows::TForm2 &, windows::TForm4 &)>;

// What the windows run on. The program takes the defaults; the demo names a
// pseudo-terminal (on Windows it brings its own port), and tests shorten
// waits and record the boxes.
struct ProgramParts
{
    serial::PortTable ports = serial::systemPortName;
    // Null: the system's serial port on `ports`.
    std::function<std::unique_ptr<serial::Port>()> port;
    serial::Timings timings;
    // Null: the program's message boxes.
    base::MessageSink *messages = nullptr;
    // Saved record files to show once the windows exist, as the command line names them.
    QStringList recordFiles;
    // Where later starts hand their files, shown as those of the command line; null: none.
    app::OneProgram *oneProgram = nullptr;
    // The desktop entry that the windows belong to.
    QString desktopEntry = QStringLiteral("org.quorvancolor.QuorvanColor");
};

int runProgram(QApplication &app, const ProgramParts &parts = {}, const ProgramStarted &started = {});
