// Process start to the first complete paint of the main window, for the program
// and for a minimal Qt program showing the same kinds of widgets and texts,
// started alternately in the same run.
#include "bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {
// The program claims its place as the first start in the user's runtime
// folder, which a desktop session keeps in memory (/run/user/<uid>); the
// probes get a folder of their own in memory too, where the machine has one.
QString runtimeFolder()
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/startup-XXXXXX")
                                                                          : QDir::tempPath() + "/startup-XXXXXX");
    return folder.path();
}

// The probe ends at its first paint, before the program would listen and let
// go of the lock it took as the first start, so each run leaves a lock behind
// that a real start does not find; it is taken away between runs.
void removeFirstStartLock()
{
    QFile::remove(QDir(runtimeFolder()).filePath(QStringLiteral("startup_app.socket.lock")));
}

double startToPaintMs(const QString &program)
{
    removeFirstStartLock();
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
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder()));
    const QString dir = QCoreApplication::applicationDirPath();
    // The program, and any other builds of it named on the command line (the
    // same probe built from another commit, say), each against the minimal
    // program started right after it.
    QStringList programs{dir + QStringLiteral("/startup_app")};
    programs << QCoreApplication::arguments().mid(1);
    // Pairs started back to back see about the same load on a busy machine;
    // the ratio is the median of the pairs' ratios. On a shared machine 21
    // pairs gave ratios from 0.97 to 1.25 for the same two programs, 101
    // pairs from 1.03 to 1.13.
    std::vector<std::vector<double>> ours(programs.size()), minimal(programs.size()), ratios(programs.size());
    for (int i = 0; i < 101; ++i) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const double a = startToPaintMs(programs[p]);
            const double b = startToPaintMs(dir + QStringLiteral("/startup_minimal"));
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "a probe did not report its first paint\n");
                return 1;
            }
            ours[p].push_back(a);
            minimal[p].push_back(b);
            ratios[p].push_back(a / b);
        }
    }
    for (qsizetype p = 0; p < programs.size(); ++p) {
        if (p > 0)
            std::printf("%s: ", qPrintable(programs[p]));
        std::printf("start-up to first complete paint (medians of %zu): program %.1f ms, minimal Qt program %.1f ms, "
                    "ratio %.3f (target <= 1.1)\n",
                    ratios[p].size(), median(ours[p]), median(minimal[p]), median(ratios[p]));
    }
    return 0;
}
