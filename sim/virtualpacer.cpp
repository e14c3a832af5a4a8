#include "sim/virtualpacer.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include <algorithm>

namespace sim {

VirtualPacer::VirtualPacer(const QDateTime &start)
    : m_start(start)
{}

void VirtualPacer::wait(int ms)
{
    // One deadline for every wait: a wait started inside this one moves it.
    m_deadline = m_now + ms;
    m_waitRunning = true;
    QScopedValueRollback depth(m_depth, m_depth + 1);
    while (m_waitRunning)
        step(m_deadline);
}

void VirtualPacer::setTick(int intervalMs, std::function<void()> tick)
{
    m_tickMs = intervalMs;
    m_tick = std::move(tick);
}

void VirtualPacer::startTick()
{
    // As a timer's start does, a fresh interval from now.
    m_ticking = true;
    m_nextTick = m_now + m_tickMs;
}

void VirtualPacer::at(qint64 atMs, std::function<void()> action)
{
    const auto later = std::upper_bound(m_actions.begin(), m_actions.end(), atMs,
                                        [](qint64 t, const Action &a) { return t < a.at; });
    m_actions.insert(later, {atMs, std::move(action)});
}

void VirtualPacer::idle(int ms)
{
    const qint64 until = m_now + ms;
    while (m_now < until)
        step(until);
}

void VirtualPacer::step(qint64 limit)
{
    qint64 next = limit;
    if (m_ticking)
        next = std::min(next, m_nextTick);
    if (!m_actions.isEmpty())
        next = std::min(next, m_actions.first().at);
    m_now = std::max(m_now, next);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // A real line's receive tick never falls on the very millisecond a wait
    // ends; here the wait ends first, and what came since the tick before
    // waits for the next.
    if (m_waitRunning && m_depth > 0 && m_now >= m_deadline) {
        m_waitRunning = false;
        return;
    }
    if (m_ticking && m_nextTick <= m_now) {
        m_nextTick = m_now + m_tickMs;
        if (m_tick)
            m_tick();
    }
    while (!m_actions.isEmpty() && m_actions.first().at <= m_now)
        m_actions.takeFirst().run();
}

}
