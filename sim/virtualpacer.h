#pragma once

#include "serial/pacer.h"

#include <QDateTime>
#include <QList>

#include <functional>

namespace sim {

// The line's time made up: a wait advances it from one due event to the next
// (a receive tick, an action of the caller's, the wait's own end) and never
// sleeps. Each step dispatches the events posted meanwhile, as the event loop
// inside a real wait would, then ends the wait when its time has come, else
// runs the tick due, then the actions due: a tick due when a wait ends runs
// after it. A port on the same clock answers at the virtual moment its answer
// is due.
class VirtualPacer : public serial::Pacer
{
public:
    explicit VirtualPacer(const QDateTime &start = QDateTime::currentDateTime());

    qint64 now() const override { return m_now; }
    QDateTime dateTime() const override { return m_start.addMSecs(m_now); }

    void wait(int ms) override;
    void endWait() override { m_waitRunning = false; }
    bool waiting() const override { return m_depth > 0; }

    void setTick(int intervalMs, std::function<void()> tick) override;
    void startTick() override;
    void stopTick() override { m_ticking = false; }
    bool ticking() const override { return m_ticking; }

    // Runs `action` once the clock reaches atMs, inside whatever wait or idle
    // time runs then, as a handler the event loop dispatches would run.
    void at(qint64 atMs, std::function<void()> action);
    // Lets ms pass outside any wait, as the idle event loop does: ticks and actions run.
    void idle(int ms);

private:
    // Advances to the next due event, no later than `limit`, and runs what is due.
    void step(qint64 limit);

    struct Action
    {
        qint64 at;
        std::function<void()> run;
    };

    QDateTime m_start;
    qint64 m_now = 0;
    qint64 m_deadline = 0;
    bool m_waitRunning = false;
    int m_depth = 0;
    int m_tickMs = 20;
    qint64 m_nextTick = 0;
    bool m_ticking = false;
    std::function<void()> m_tick;
    QList<Action> m_actions;
};

}
