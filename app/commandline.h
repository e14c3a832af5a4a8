#pragma once

#include "app/application.h"
#include "app/oneprogram.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace app {

// What the command line asks of the program or the demo.
struct CommandLine
{
    // Saved records to show once the first search is over, in their order.
    QStringList recordFiles;
    // The device searched as COM1 in place of the port table's; empty: the table's own.
    QString port;
    // Where the files of later starts arrive while this one runs.
    OneProgram *oneProgram = nullptr;
};

// Which of the two programs reads its command line; only the program takes --port.
enum class CommandLineOf { Program, Demo };

// Reads the command line the usual way and runs `run` with it in the
// application object: --help and --version print to stdout and end with exit
// code 0, an unknown option or a missing value prints the error and the usage
// to stderr and ends with 2, before any window is made. While the same program
// runs already for this user, its files are handed to it and this start ends
// with 0, before any window is made or port searched (`OneProgram`).
int runWithCommandLine(int argc, char *argv[], CommandLineOf of,
                       const std::function<int(Application &, const CommandLine &)> &run);

}
