#include "sim/schedule.h"

namespace sim {

namespace {
// Enough for an echo to go out at once when the line was idle.
constexpr double IdleCredit = 8.0;
}

void Schedule::add(const QList<Output> &outputs, qint64 at, bool keepClock)
{
    if (outputs.isEmpty())
        return;
    if (m_pending.isEmpty() && !keepClock) {
        m_credit = IdleCredit;
        m_lastTick = at;
    }
    for (const Output &o : outputs) {
        if (o.bytes.isEmpty() && !o.unplugAfter)
            continue;
        const qint64 due = at + o.delayMs;
        qsizetype i = m_pending.size();
        while (i > 0 && m_pending[i - 1].due > due)
            --i;
        m_pending.insert(i, {due, o.bytes, 0, o.burst, o.unplugAfter});
    }
}

bool Schedule::pump(qint64 now, bool paced, const Sink &sink)
{
    const auto credit = [](qint64 ms) { return double(ms) * LineBytesPerSecond / 1000.0; };
    // The line stood idle until the next output fell due, however long ago
    // the last pump was: it starts from then with an idle line's credit.
    if (!m_pending.isEmpty() && m_pending.front().due > m_lastTick && m_pending.front().due <= now) {
        m_credit = qMin(m_credit + credit(m_pending.front().due - m_lastTick), IdleCredit);
        m_lastTick = m_pending.front().due;
    }
    m_credit += credit(now - m_lastTick);
    m_lastTick = now;
    while (!m_pending.isEmpty() && m_pending.front().due <= now) {
        Pending &p = m_pending.front();
        qsizetype count = p.bytes.size() - p.offset;
        if (paced && !p.burst)
            count = qMin(count, qsizetype(m_credit));
        const qsizetype written = count > 0 ? sink(p.bytes.constData() + p.offset, count) : 0;
        if (paced && !p.burst)
            m_credit -= double(written);
        p.offset += written;
        if (p.offset < p.bytes.size())
            break;
        const bool unplug = p.unplugAfter;
        m_pending.removeFirst();
        if (unplug) {
            m_pending.clear();
            return true;
        }
    }
    // An idle line saves up no more than a few bytes.
    if (m_pending.isEmpty() || m_pending.front().due > now)
        m_credit = qMin(m_credit, IdleCredit);
    return false;
}

}
