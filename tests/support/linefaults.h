#pragma once

#include "sim/engine.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>

#include <optional>

// What the line does to the meter's answers: the rows of the in-step table.
// Each row runs back-to-back reads of different positions, or an archive,
// over a pseudo-terminal at the line rate with the exchange's real waits:
// every read must give the bytes the meter stored for its own position, or
// fail with the mode's box; never another position's record, a splice or
// stray bytes.
struct LineFault
{
    QByteArray name;
    sim::Faults faults;
    int burstEveryMs = 0;
    bool babble = false;
    // What each burst holds; 30 bytes of babble unless given.
    QByteArray burst = {};
    // In TV bursts every second never leave a whole drain tick of 1 s quiet:
    // every read fails before any answer, whatever the exchange does.
    bool tv = true;
};

Q_DECLARE_METATYPE(LineFault)

inline sim::Faults lateAnswers(int ms, int count)
{
    sim::Faults f;
    f.lateAnswerMs = ms;
    f.lateAnswerCount = count;
    return f;
}

inline QList<LineFault> lineFaults()
{
    QList<LineFault> rows;
    rows << LineFault{"healthy", {}};
    // The lateness straddles the response wait (1.1 s), the 3 s of quiet
    // after it (4.1 s) and goes beyond both.
    for (const int ms : {500, 1500, 4200, 6000}) {
        const QByteArray seconds = QByteArray::number(ms / 1000.0, 'f', 1);
        rows << LineFault{seconds + " s late, once", lateAnswers(ms, 1)};
        rows << LineFault{seconds + " s late, every attempt", lateAnswers(ms, -1)};
    }
    sim::Faults jitter = lateAnswers(1200, -1);
    jitter.lateAnswerJitterMs = 4000;
    rows << LineFault{"1.2-5.2 s late, jittered", jitter};
    for (const int cut : {300, 1500, 2900}) {
        sim::Faults f = lateAnswers(1500, 1);
        f.lateAnswerCutTo = cut;
        rows << LineFault{"partial late answer of " + QByteArray::number(cut) + " bytes", f};
    }
    sim::Faults echo;
    echo.lateEchoMs = 1000;
    echo.lateEchoCount = 1;
    rows << LineFault{"late echo", echo};
    rows << LineFault{"bursts every 2.9 s", {}, 2900};
    rows << LineFault{"bursts every 3.1 s", {}, 3100};
    rows << LineFault{"bursts every 2.9 s, 1.5 s late", lateAnswers(1500, -1), 2900};
    rows << LineFault{"bursts every 3.1 s, 1.5 s late", lateAnswers(1500, -1), 3100};
    // The same 30 bytes each time, as from a device that reports its state.
    const QByteArray state = "BABBLE 0123456789 BABBLE 01234";
    rows << LineFault{"bursts every 1.0 s", {}, 1000, false, state, false};
    rows << LineFault{"bursts every 0.85 s", {}, 850, false, state, false};
    rows << LineFault{"MS07 every 1.0 s", {}, 1000, false, "MS07", false};
    // A meter that sends again its answer to the position asked for before,
    // at the terminator and of the right length, then its own answer; or one
    // that always answers with what it owed the request before.
    sim::Faults copy;
    copy.copyFirstMs = 1500;
    copy.copyFirstCount = 1;
    rows << LineFault{"a copy of the answer before, its own 1.5 s later", copy};
    copy.copyFirstCount = -1;
    rows << LineFault{"copies of an old answer, its own 1.5 s later", copy};
    sim::Faults behind;
    behind.oneAnswerBehind = true;
    rows << LineFault{"one answer behind", behind};
    rows << LineFault{"continuous babble", {}, 0, true};
    sim::Faults unplug;
    unplug.unplugAfterBytes = 1500;
    rows << LineFault{"unplugged mid-read", unplug};
    return rows;
}

inline std::optional<LineFault> lineFault(const QByteArray &name)
{
    for (const LineFault &f : lineFaults()) {
        if (f.name == name)
            return f;
    }
    return std::nullopt;
}

// The fault starts with the read or archive, and babble ends after the
// first read: a line that never falls silent fails every read.
template<class Instrument>
void startFault(Instrument &instrument, const LineFault &fault)
{
    instrument.setFaults(fault.faults);
    if (fault.burstEveryMs > 0)
        instrument.setBursts(fault.burstEveryMs, fault.burst.isEmpty() ? 30 : int(fault.burst.size()), fault.burst);
    if (fault.babble)
        instrument.startBabble();
}
