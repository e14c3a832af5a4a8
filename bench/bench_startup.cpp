// Process start to the first paint of the main window, for the program and
// for a bare Qt window program, started alternately in the same run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double startToPaintMs(const QString &program)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return -1;
    while (!p.readAllStandardOutput().contains("PAINTED")) {
        if (!p.waitForReadyRead(10000))
            return -1;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    p.waitForFinished(5000);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    std::vector<double> ours, bare;
    for (int i = 0; i < 11; ++i) {
        const double a = startToPaintMs(dir + QStringLiteral("/startup_app"));
        const double b = startToPaintMs(dir + QStringLiteral("/startup_bare"));
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a probe did not report its first paint\n");
            return 1;
        }
        ours.push_back(a);
        bare.push_back(b);
    }
    const double o = median(ours), b = median(bare);
    std::printf("start-up to first paint: program %.1f ms, bare Qt window %.1f ms, ratio %.3f (target <= 1.2)\n", o, b, o / b);
    return 0;
}
