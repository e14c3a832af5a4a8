#include "sim/noise.h"

#include <QtGlobal>

namespace sim {

namespace {
// What babble saves up on a line that was idle: enough for an echo to go out at once.
constexpr double IdleCredit = 8.0;
// What babble may save up while the program holds the line back: a full
// terminal buffer must not grow the simulator instead.
constexpr double MaxBabbleCredit = 65536.0;
const QByteArray BabblePattern = "BABBLE 0123456789 ";
}

bool Noise::startBabble(qint64 now, int bytesPerSecond)
{
    m_babbleRate = bytesPerSecond;
    if (m_babbling)
        return false;
    m_babbling = true;
    m_babbleCredit = IdleCredit;
    m_lastBabble = now;
    return true;
}

void Noise::setBursts(qint64 now, int periodMs, int bytes, const QByteArray &text)
{
    m_burstPeriodMs = periodMs;
    m_burstLength = bytes;
    m_burstText = text;
    m_nextBurstAt = now + periodMs;
}

void Noise::stop()
{
    m_babbling = false;
    m_burstPeriodMs = 0;
}

void Noise::pump(qint64 now, const Schedule::Sink &sink)
{
    if (m_burstPeriodMs > 0 && now >= m_nextBurstAt) {
        QByteArray burst;
        while (burst.size() < m_burstLength) {
            burst.append(m_burstText.isEmpty() ? BabblePattern.at(m_babbleOffset++ % BabblePattern.size())
                                               : m_burstText.at(burst.size() % m_burstText.size()));
        }
        sink(burst.constData(), burst.size());
        m_nextBurstAt += m_burstPeriodMs;
    }
    if (m_babbling) {
        m_babbleCredit = qMin(m_babbleCredit + double(now - m_lastBabble) * m_babbleRate / 1000.0, MaxBabbleCredit);
        m_lastBabble = now;
        QByteArray chunk;
        while (chunk.size() < qsizetype(m_babbleCredit))
            chunk.append(BabblePattern.at(m_babbleOffset++ % BabblePattern.size()));
        const qsizetype written = chunk.isEmpty() ? 0 : sink(chunk.constData(), chunk.size());
        m_babbleOffset -= chunk.size() - written;
        m_babbleCredit -= double(written);
    }
}

}
