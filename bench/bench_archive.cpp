// "Save All Positions..." over 20 SAT positions of the simulated instrument
// paced at the line rate (57600 baud 8N1: 5760 bytes per second), from the
// command to the summary, as a ratio to the sum of the records' floors: per
// record one drain tick, one echo tick and the transfer time rounded up to
// whole response ticks. The same 20 reads without any files are timed beside
// it, so what the files add shows apart from what the reads take. While the
// archive runs, a 1 ms timer measures the longest the event loop went
// unserved, drawing and writing included: a user drags a window or moves the
// marker meanwhile, and one frame is 16 ms.
#include "benchrecords.h"
#include "pacedwindows.h"
#include "protocol/record.h"
#include "sim/memory.h"
#include "stallprobe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int Runs = 3;
constexpr int Positions = 20;

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PacedWindows w([](sim::Engine &e) {
        e.memory(sim::Mode::Sat) = sim::Memory();
        for (int p = 0; p < Positions; ++p)
            e.setRecord(sim::Mode::Sat, p, benchSatRecord(p));
    });
    if (!w.session.portOpen())
        return 1;
    windows::TForm1 &form1 = w.form1;
    form1.findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->click();
    const int listed = form1.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->count();
    if (listed != Positions) {
        std::fprintf(stderr, "the SAT directory lists %d positions\n", listed);
        return 1;
    }
    QTemporaryDir parent;
    w.dialogs.folder = parent.path();
    const double floor = Positions * floorMs(serial::SatTiming, protocol::RecordLength);
    const QString saved = QStringLiteral("Saved %1 of %1 SAT positions to ").arg(Positions);

    std::vector<double> reads, archives;
    StallProbe probe;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int p = 0; p < Positions; ++p) {
            if (!w.session.readSatRecord(p))
                return 1;
        }
        reads.push_back(clock.nsecsElapsed() / 1e6);

        clock.start();
        probe.start();
        form1.saveAllAction()->trigger();
        probe.stop();
        archives.push_back(clock.nsecsElapsed() / 1e6);
        if (!w.sink.last.startsWith(saved)) {
            std::fprintf(stderr, "the archive did not save every position\n");
            return 1;
        }
    }
    report("20 SAT reads, no files", reads, floor, "(for comparison)");
    report("archive of 20 SAT positions", archives, floor, "(target <= 1.02)");
    std::printf("longest the event loop went unserved during the archives: %.1f ms (target <= 16 ms)\n",
                probe.longestMs());
    return 0;
}
