#include "app/application.h"
#include "app/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    // Every argument is a saved record to open, as a file manager passes them.
    ProgramParts parts;
    parts.recordFiles = QApplication::arguments().mid(1);
    return runProgram(app, parts);
}
