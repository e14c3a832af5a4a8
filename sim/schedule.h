#pragma once

#include "sim/engine.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace sim {

// What the instrument has yet to send, in the order it is due, and the line
// rate of 57600 baud 8N1 that paced output keeps to. The pseudo-terminal host
// and the in-process port send through the same schedule.
class Schedule
{
public:
    static constexpr int LineBytesPerSecond = 5760;

    // Takes at most `count` bytes and returns how many it took.
    using Sink = std::function<qsizetype(const char *data, qsizetype count)>;

    // The outputs of input that arrived at `at`. A line that was idle until
    // then starts with the credit of an idle line, unless `keepClock` (babble
    // keeps the line busy).
    void add(const QList<Output> &outputs, qint64 at, bool keepClock = false);
    // Sends what is due by `now` into `sink`, paced unless `paced` is false or
    // an output is a burst. True when the line goes away after what was sent;
    // nothing else is then pending.
    bool pump(qint64 now, bool paced, const Sink &sink);
    // The line's clock starts again at `now`, without credit for the time before.
    void restartClock(qint64 now) { m_lastTick = now; }
    bool isEmpty() const { return m_pending.isEmpty(); }
    void clear() { m_pending.clear(); }

private:
    struct Pending
    {
        qint64 due;
        QByteArray bytes;
        qsizetype offset;
        bool burst;
        bool unplugAfter;
    };

    QList<Pending> m_pending;
    double m_credit = 0;
    qint64 m_lastTick = 0;
};

}
