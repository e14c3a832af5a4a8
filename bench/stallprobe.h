#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest the event loop went unserved while it runs: a 1 ms timer that
// measures the time between its own ticks.
class StallProbe
{
public:
    StallProbe()
    {
        m_probe.setTimerType(Qt::PreciseTimer);
        m_probe.setInterval(1);
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            measure();
            m_sinceTick.start();
        });
    }

    void start()
    {
        m_sinceTick.start();
        m_probe.start();
    }
    // The time since the last tick counts as well: the loop may not have come back at all.
    void stop()
    {
        measure();
        m_probe.stop();
    }
    double longestMs() const { return m_longestMs; }

private:
    void measure() { m_longestMs = std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6 - 1.0); }

    QTimer m_probe;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};
