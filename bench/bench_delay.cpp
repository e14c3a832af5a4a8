// CPU cost of waiting: a 5 s paced wait, and 5 s in the idle event loop with
// the 20 ms receive tick running on an open pseudo-terminal. Both should stay
// well under 1% of one core.
#include "serial/link.h"
#include "serial/qtserialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <pty.h>
#include <unistd.h>

namespace {
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

template<typename F>
double busyFraction(F &&wait)
{
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    wait();
    const double cpu = cpuSeconds() - cpu0;
    return cpu / (double(wall.nsecsElapsed()) / 1e9);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(name);
    struct : base::MessageSink
    {
        void message(const QString &text, const QString &) override
        {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
        }
    } sink;
    serial::Link link(serial::Timings{},
                      std::make_unique<serial::QtSerialPort>([device](int n) { return n == 1 ? device : QString(); }),
                      sink);
    // The search starts the receive tick once the other end answers its probe.
    QTimer::singleShot(100, [master] {
        if (::write(master, ">", 1) != 1)
            std::perror("write");
    });
    if (link.findInstrument([](int) {}) != serial::Link::SearchResult::Found) {
        std::fprintf(stderr, "no prompt on %s\n", name);
        return 1;
    }

    const double delay = busyFraction([&] { link.Delay(5000); });
    const double idle = busyFraction([&] {
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    std::printf("cpu/wall during a 5 s Delay:            %.4f (%.2f%% of one core, target < 1%%)\n", delay,
                delay * 100);
    std::printf("cpu/wall idle 5 s with Timer1 running:  %.4f (%.2f%% of one core, target < 1%%)\n", idle, idle * 100);
    link.closePort();
    ::close(master);
    ::close(slave);
    return 0;
}
