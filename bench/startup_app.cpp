// The program's own start-up, ended at the first paint of the main window.
#include "app/program.h"
#include "serial/porttable.h"
#include "startup_probe.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintProbe probe;
    app.installEventFilter(&probe);
    // No serial ports: the paint comes before the search anyway.
    ProgramParts parts;
    parts.ports = [](int) { return QString(); };
    return runProgram(app, parts);
}
