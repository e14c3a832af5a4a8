#pragma once

#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/shorttimings.h"

#ifdef Q_OS_WIN
#include "sim/engineport.h"
#else
#include "support/siminstrument_fixture.h"
#endif

#include <memory>

// A session without windows on a simulated instrument at COM1: found, switched
// to a mode and with its directory read, the mode switches' waits shortened.
// On a pseudo-terminal where there are any; on Windows, which has none, inside
// the program behind the port interface, as the demo has it there.
struct SessionRig
{
    SessionRig(bool sat, const sim::Config &config)
    {
#ifdef Q_OS_WIN
        auto port = std::make_unique<sim::EnginePort>(config);
        engine = &port->engine();
        session = std::make_unique<session::InstrumentSession>(shortSwitchTimings(), std::move(port), boxes);
#else
        instrument = &ports.add(1, config);
        session = std::make_unique<session::InstrumentSession>(shortSwitchTimings(), ports.table(), boxes);
#endif
        if (session->findInstrument([](int) {}) != serial::Link::SearchResult::Found)
            return;
        const session::SwitchSteps none{[] {}, [](bool) {}};
        sat ? session->switchToSat(none) : session->switchToTv(none);
        ready = bool(session->readDirectory());
    }

    // What the instrument keeps at a position, as it sends it.
    QByteArray stored(sim::Mode mode, int position)
    {
        QByteArray text;
        withEngine([&](sim::Engine &e) { text = e.memory(mode).record(position); });
        return text;
    }

    BoxRecorder boxes;
#ifdef Q_OS_WIN
    sim::Engine *engine = nullptr;
    void withEngine(const std::function<void(sim::Engine &)> &f) { f(*engine); }
    void setFaults(const sim::Faults &faults)
    {
        sim::Config config = engine->config();
        config.faults = faults;
        engine->setConfig(config);
    }
#else
    SimInstrumentFixture ports;
    sim::SimulatedInstrument *instrument = nullptr;
    void withEngine(const std::function<void(sim::Engine &)> &f) { instrument->withEngine(f); }
    void setFaults(const sim::Faults &faults) { instrument->setFaults(faults); }
#endif
    std::unique_ptr<session::InstrumentSession> session;
    bool ready = false;
};
