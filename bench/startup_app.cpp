// The program's own start-up, ended at the first complete paint of the main window.
#include "app/program.h"
#include "startup_probe.h"

int main(int argc, char *argv[])
{
    FirstPaintApplication app(argc, argv);
    // No serial ports: the paint comes before the search anyway.
    ProgramParts parts;
    parts.ports = [](int) { return QString(); };
    return runProgram(app, parts);
}
