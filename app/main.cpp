/*
 * Hands the parsed command line to runProgram; parts.ports keeps its default unless --port gave a
 * device.
 */
#include "app/commandline.h"
#include "app/program.h"

int main(int argc, char *argv[])
{
    return runWithCommandLine(argc, argv, CommandLineOf::Program, [](Application &app, const CommandLine &line) {
        ProgramParts parts;
        parts.recordFiles = line.recordFiles;
        if (!line.port.isEmpty())
            parts.ports = serial::withFirstPort(line.port);
        return runProgram(app, parts);
    });
}
