#pragma once

#include "session/instrumentsession.h"
#include "sim/engineport.h"
#include "sim/virtualpacer.h"
#include "support/boxrecorder.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

// The simulated meter on virtual time: an in-process port (COM1 unless told) on the
// pacer's clock, and a session on both with the instrument's own waits
// unless the test gives others. Nothing here sleeps.
struct VirtualLine
{
    explicit VirtualLine(const sim::Config &config = {}, const serial::Timings &timings = {}, int portNumber = 1)
        : port(new sim::EnginePort(config, portNumber, &pacer))
        , session(
              std::make_unique<session::InstrumentSession>(timings, std::unique_ptr<serial::Port>(port), boxes, pacer))
    {}

    // What the meter keeps at a position, as it sends it.
    QByteArray stored(sim::Mode mode, int position) { return port->engine().memory(mode).record(position); }
    serial::Link &link() { return session->link(); }

    // A fixed start, so that what is stamped with the time is the same in every run.
    sim::VirtualPacer pacer{QDateTime(QDate(2027, 1, 4), QTime(9, 30), QTimeZone::utc())};
    BoxRecorder boxes;
    // Owned by the session.
    sim::EnginePort *port;
    std::unique_ptr<session::InstrumentSession> session;
};
