// The program with a simulated meter as its only serial port, COM1, for trying
// it without the instrument at hand: on a pseudo-terminal where the system has
// them, inside the program on Windows. The simulator answers the search,
// switches modes and serves a directory and records in both modes.
#include "app/commandline.h"
#include "app/program.h"
#ifdef Q_OS_WIN
#include "sim/engineport.h"
#else
#include "sim/simulatedinstrument.h"
#endif

#include <cstdio>

int main(int argc, char *argv[])
{
    return app::runWithCommandLine(argc, argv, app::CommandLineOf::Demo,
                                   [](Application &application, const app::CommandLine &line) {
                                       sim::Config config;
                                       config.paced = true;
                                       ProgramParts parts;
                                       parts.recordFiles = line.recordFiles;
                                       parts.oneProgram = line.oneProgram;
                                       parts.desktopEntry = QStringLiteral("org.quorvancolor.QuorvanColor.Demo");
#ifdef Q_OS_WIN
                                       parts.port = [config] { return std::make_unique<sim::EnginePort>(config); };
                                       return runProgram(application, parts);
#else
            sim::SimulatedInstrument instrument(config);
            if (instrument.portName().isEmpty()) {
                std::fprintf(stderr, "quorvan-color-demo: no pseudo-terminal could be opened\n");
                return 1;
            }
            std::printf("Simulated meter on %s (shown as COM1)\n", qPrintable(instrument.portName()));
            std::fflush(stdout);
            parts.ports = [&instrument](int n) { return n == 1 ? instrument.portName() : QString(); };
            return runProgram(application, parts);
#endif
                                   });
}
