// Directory and record reads against the simulated instrument paced at the
// line rate (57600 baud 8N1: 5760 bytes per second), each printed as a ratio
// to the protocol's floor: one drain tick, one echo tick and the transfer time
// rounded up to whole response ticks. The record read runs from the list
// selection to the drawn chart.
#include "protocol/directory.h"
#include "chart/xyplot.h"
#include "protocol/record.h"
#include "session/instrumentsession.h"
#include "sim/simulatedinstrument.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int Runs = 5;

class StderrSink : public serial::MessageSink
{
public:
    void message(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    }
};

double floorMs(const serial::TimingProfile &p, int bytes)
{
    const double transfer = bytes * 1000.0 / sim::SimulatedInstrument::LineBytesPerSecond;
    return p.drainTickMs + p.echoTickMs + std::ceil(transfer / p.responseTickMs) * p.responseTickMs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char *what, const std::vector<double> &ms, double floor)
{
    const double m = median(ms);
    std::printf("%-34s median %7.1f ms  floor %6.0f ms  ratio %.3f (target <= 1.05)\n", what, m, floor, m / floor);
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StderrSink sink;
    sim::Config config;
    config.paced = true;
    config.switchMs = 50;
    sim::SimulatedInstrument instrument(config);
    // The mode switch is not what is measured here.
    serial::Timings timings;
    timings.satSwitchMs = 100;
    timings.settleMs = 20;
    session::InstrumentSession session(timings, [&](int n) { return n == 1 ? instrument.portName() : QString(); },
                                       sink);

    TForm1 form1(session, sink);
    form1.FindInstrument();
    TForm2 form2(sink);
    TForm4 form4(sink);
    form1.setChartWindows(&form2, &form4);
    if (!session.portOpen()) {
        std::fprintf(stderr, "the simulated instrument was not found\n");
        return 1;
    }

    for (const serial::TimingProfile *profile : {&serial::SatTiming, &serial::TvTiming}) {
        std::vector<double> ms;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (!session.link().exchange(*profile, protocol::DirectoryCommand, protocol::DirectoryLength))
                return 1;
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        report(profile == &serial::SatTiming ? "directory read, SAT timing" : "directory read, TV timing", ms,
               floorMs(*profile, protocol::DirectoryLength));
    }

    form1.RadioButton1->click();
    const int position = form1.ComboBox1->findText(QStringLiteral("05"));
    if (position < 0)
        return 1;
    form1.ComboBox1->setCurrentIndex(position);
    form2.show();
    auto *chart = form2.findChild<QWidget *>(QStringLiteral("sp_XYPlotSpec"));
    auto *trace = form2.findChild<Tsp_XYLine *>(QStringLiteral("sp_XYLine1"));
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        form1.ComboBox1Change();
        chart->repaint();
        ms.push_back(clock.nsecsElapsed() / 1e6);
        if (trace->Count() != protocol::PointCount)
            return 1;
    }
    report("SAT record read to drawn chart", ms, floorMs(serial::SatTiming, protocol::RecordLength));
    return 0;
}
