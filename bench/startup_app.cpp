// The program's own start-up, ended at the first complete paint of the main window.
#include "app/oneprogram.h"
#include "app/program.h"
#include "startup_probe.h"

int main(int argc, char *argv[])
{
    FirstPaintApplication app(argc, argv);
    // No serial ports: the paint comes before the search anyway.
    ProgramParts parts;
    parts.ports = [](int) { return QString(); };
    // The first start's claim, as the program makes it, under a name no program listens on.
    const std::unique_ptr<app::OneProgram> first = app::OneProgram::claim(QStringLiteral("startup_app"), {});
    parts.oneProgram = first.get();
    return runProgram(app, parts);
}
