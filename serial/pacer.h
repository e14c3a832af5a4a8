#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace serial {

// When it is, as the line counts time: every wait, tick and time of the line,
// of the session and of the commands around it comes from one clock.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since the clock started.
    virtual qint64 now() const = 0;
    // The date and time now, for what is stamped with it (a record's time of download, an archive's folder).
    virtual QDateTime dateTime() const = 0;
};

// The clock with the paced wait and the receive tick. A wait runs the event
// loop, so the tick, other handlers and boxes run inside it. One deadline
// serves every wait: a wait started inside another restarts it, and when it
// comes, the inner wait and every wait around it end together.
class Pacer : public Clock
{
public:
    // Returns after ms, or once endWait() is called, or when a wait started meanwhile ends.
    virtual void wait(int ms) = 0;
    // Ends the wait under way, and with it every wait around it.
    virtual void endWait() = 0;
    // True while a wait runs, at any depth.
    virtual bool waiting() const = 0;

    // The receive tick runs `tick` every intervalMs while it is started; an empty one runs nothing.
    virtual void setTick(int intervalMs, std::function<void()> tick) = 0;
    virtual void startTick() = 0;
    virtual void stopTick() = 0;
    virtual bool ticking() const = 0;
};

// The program's pacer: timers of the event loop, which blocks between events
// while a wait runs, so the windows stay live and no processor is kept busy.
std::unique_ptr<Pacer> makeRealPacer();

}
