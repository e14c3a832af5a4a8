#pragma once

// What the read benchmarks share: the program's windows on a simulated
// instrument paced at the line rate (57600 baud 8N1: 5760 bytes per second),
// and the protocol's floor for an exchange.
#include "base/messagesink.h"
#include "bench.h"
#include "session/instrumentsession.h"
#include "sim/simulatedinstrument.h"
#include "windows/filedialogs.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

// One drain tick, one echo tick and the transfer time rounded up to whole
// response ticks.
inline double floorMs(const serial::TimingProfile &p, int bytes)
{
    const double transfer = bytes * 1000.0 / sim::SimulatedInstrument::LineBytesPerSecond;
    return p.drainTickMs + p.echoTickMs + std::ceil(transfer / p.responseTickMs) * p.responseTickMs;
}

inline void report(const char *what, std::vector<double> ms, double floor, const char *note)
{
    const double middle = median(std::move(ms));
    std::printf("%-34s median %8.1f ms  floor %6.0f ms  ratio %.3f %s\n", what, middle, floor, middle / floor, note);
}

// Prints every box on stderr; keeps the last one.
class StderrSink : public base::MessageSink
{
public:
    void message(const QString &text, const QString &) override
    {
        last = text;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    }
    QString last;
};

// File dialogs that answer with the benchmark's own folder and file at once.
class BenchDialogs : public windows::FileDialogs
{
public:
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return path; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString existingFolder(QWidget *, const QString &, const QString &) override { return folder; }
    QString folder;
    QString path;
};

// The three windows with the instrument found at COM1. The mode switch is
// not what is measured, so its waits are short.
struct PacedWindows
{
    explicit PacedWindows(const std::function<void(sim::Engine &)> &memory = {})
        : instrument(pacedConfig())
        , session(
              quickSwitch(), [this](int n) { return n == 1 ? instrument.portName() : QString(); }, sink)
        , form1(session, sink, dialogs)
        , form2(sink, dialogs)
        , form4(sink, dialogs)
    {
        if (memory)
            instrument.withEngine(memory);
        form1.setChartWindows(form2, form4);
        form1.FindInstrument();
        if (!session.portOpen())
            std::fprintf(stderr, "the simulated instrument was not found\n");
    }

    static sim::Config pacedConfig()
    {
        sim::Config config;
        config.paced = true;
        config.switchMs = 50;
        return config;
    }

    static serial::Timings quickSwitch()
    {
        serial::Timings timings;
        timings.satSwitchMs = 100;
        timings.settleMs = 20;
        return timings;
    }

    StderrSink sink;
    BenchDialogs dialogs;
    sim::SimulatedInstrument instrument;
    session::InstrumentSession session;
    windows::TForm1 form1;
    windows::TForm2 form2;
    windows::TForm4 form4;
};
