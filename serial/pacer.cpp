#include "serial/pacer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTimer>

namespace serial {

namespace {

// A wait's processEvents returns once the event loop is woken. Windows' event
// dispatcher does not count the timer events it sends first as events, and
// would block on with nothing more to come.
void wakeEventLoop()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

class RealPacer : public Pacer
{
public:
    RealPacer()
    {
        m_clock.start();
        m_waitTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_waitTimer, &QTimer::timeout, [this] {
            m_waitTimer.stop();
            wakeEventLoop();
        });
    }

    qint64 now() const override { return m_clock.elapsed(); }
    QDateTime dateTime() const override { return QDateTime::currentDateTime(); }

    void wait(int ms) override
    {
        m_waitTimer.stop();
        m_waitTimer.setInterval(ms);
        m_waitTimer.start();
        // Blocks on the event queue between events: the windows stay live,
        // the timers run, and no processor is kept busy.
        QScopedValueRollback depth(m_depth, m_depth + 1);
        while (m_waitTimer.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The wait around this one is inside a processEvents of its own, which must return too.
        if (m_depth > 1)
            wakeEventLoop();
    }

    void endWait() override { m_waitTimer.stop(); }
    bool waiting() const override { return m_depth > 0; }

    void setTick(int intervalMs, std::function<void()> tick) override
    {
        QObject::disconnect(m_tickConnection);
        m_tickTimer.setInterval(intervalMs);
        if (tick)
            m_tickConnection = QObject::connect(&m_tickTimer, &QTimer::timeout, std::move(tick));
    }
    void startTick() override { m_tickTimer.start(); }
    void stopTick() override { m_tickTimer.stop(); }
    bool ticking() const override { return m_tickTimer.isActive(); }

private:
    QElapsedTimer m_clock;
    QTimer m_tickTimer;
    QTimer m_waitTimer;
    QMetaObject::Connection m_tickConnection;
    int m_depth = 0;
};

}

std::unique_ptr<Pacer> makeRealPacer()
{
    return std::make_unique<RealPacer>();
}

}
