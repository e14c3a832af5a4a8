#pragma once

#include "sim/schedule.h"

#include <QByteArray>

namespace sim {

// What a line carries whatever the program does: babble at a steady rate, and
// bursts of a few bytes at a fixed period. The pseudo-terminal host and the
// in-process port send it through the same rules.
class Noise
{
public:
    // Continuous output at this rate; true when the line was not babbling before.
    bool startBabble(qint64 now, int bytesPerSecond);
    void stopBabble() { m_babbling = false; }
    bool babbling() const { return m_babbling; }
    // A burst of `bytes` every periodMs from now on (0: none). The bytes run
    // on through the babble's text, or repeat `text` from its start.
    void setBursts(qint64 now, int periodMs, int bytes, const QByteArray &text);
    void stop();
    bool active() const { return m_babbling || m_burstPeriodMs > 0; }

    // Sends what is due by `now` into `sink`: a burst whole, the babble as far
    // as the sink takes it.
    void pump(qint64 now, const Schedule::Sink &sink);

private:
    double m_babbleCredit = 0;
    int m_babbleRate = Schedule::LineBytesPerSecond;
    qint64 m_lastBabble = 0;
    qint64 m_babbleOffset = 0;
    bool m_babbling = false;
    int m_burstPeriodMs = 0;
    int m_burstLength = 0;
    QByteArray m_burstText;
    qint64 m_nextBurstAt = 0;
};

}
