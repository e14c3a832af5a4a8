// A bare Qt window program, the yardstick for the start-up benchmark.
#include "startup_probe.h"

#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintProbe probe;
    app.installEventFilter(&probe);
    QMainWindow window;
    window.resize(365, 192);
    window.show();
    return app.exec();
}
