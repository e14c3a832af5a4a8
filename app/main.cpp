/*
 * Starts the program proper: the lambda runs only if the command line calls for a window and no
 * earlier start took the files, and its result becomes the exit code.
 */
#include "app/commandline.h"
#include "app/program.h"

int main(int argc, char *argv[])
{
    return app::runWithCommandLine(argc, argv, app::CommandLineOf::Program,
                                   [](Application &application, const app::CommandLine &line) {
                                       ProgramParts parts;
                                       parts.recordFiles = line.recordFiles;
                                       parts.oneProgram = line.oneProgram;
                                       // Without a device, parts.ports keeps its default.
                                       if (!line.port.isEmpty())
                                           parts.ports = serial::withFirstPort(line.port);
                                       return runProgram(application, parts);
                                   });
}
