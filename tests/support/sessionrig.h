#pragma once

#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/shorttimings.h"
#include "support/siminstrument_fixture.h"

#include <memory>

// A session without windows on a simulated instrument at COM1: found, switched
// to a mode and with its directory read, the mode switches' waits shortened.
struct SessionRig
{
    SessionRig(bool sat, const sim::Config &config)
        : instrument(&ports.add(1, config))
        , session(std::make_unique<session::InstrumentSession>(shortSwitchTimings(), ports.table(), boxes))
    {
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
        instrument->withEngine([&](sim::Engine &e) { text = e.memory(mode).record(position); });
        return text;
    }

    BoxRecorder boxes;
    SimInstrumentFixture ports;
    sim::SimulatedInstrument *instrument;
    std::unique_ptr<session::InstrumentSession> session;
    bool ready = false;
};
