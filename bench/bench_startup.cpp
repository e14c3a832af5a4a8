// Process start to the first complete paint of the main window, for the program
// and for a minimal Qt program showing the same kinds of widgets and texts,
// started alternately in the same run.
#include "bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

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
}

int main(int argc, char **argv)
{
    offscreenUnlessChosen();
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    // Pairs started back to back see about the same load on a busy machine;
    // the ratio is the median of the pairs' ratios. On a shared machine 21
    // pairs gave ratios from 0.97 to 1.25 for the same two programs, 101
    // pairs from 1.03 to 1.13.
    std::vector<double> ours, minimal, ratios;
    for (int i = 0; i < 101; ++i) {
        const double a = startToPaintMs(dir + QStringLiteral("/startup_app"));
        const double b = startToPaintMs(dir + QStringLiteral("/startup_minimal"));
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a probe did not report its first paint\n");
            return 1;
        }
        ours.push_back(a);
        minimal.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("start-up to first complete paint (medians of %zu): program %.1f ms, minimal Qt program %.1f ms, "
                "ratio %.3f (target <= 1.2)\n",
                ratios.size(), median(ours), median(minimal), median(ratios));
    return 0;
}
