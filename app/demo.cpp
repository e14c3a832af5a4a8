// The program with a simulated meter on a pseudo-terminal as its only serial
// port, for trying it without the instrument at hand. The simulator answers
// the search, switches modes and serves a directory and records in both modes.
#include "app/commandline.h"
#include "app/program.h"
#include "sim/simulatedinstrument.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    return app::runWithCommandLine(
        argc, argv, app::CommandLineOf::Demo, [](Application &application, const app::CommandLine &line) {
            sim::Config config;
            config.paced = true;
            sim::SimulatedInstrument instrument(config);
            if (instrument.portName().isEmpty()) {
                std::fprintf(stderr, "quorvan-color-demo: no pseudo-terminal could be opened\n");
                return 1;
            }
            std::printf("Simulated meter on %s (shown as COM1)\n", qPrintable(instrument.portName()));
            std::fflush(stdout);
            ProgramParts parts;
            parts.ports = [&instrument](int n) { return n == 1 ? instrument.portName() : QString(); };
            parts.recordFiles = line.recordFiles;
            parts.desktopEntry = QStringLiteral("org.quorvancolor.QuorvanColor.Demo");
            return runProgram(application, parts);
        });
}
