/*
 * Keeps a queue of owed answers, oldest first, and crosses them off as input arrives. A whole
 * answer leaves at once through answered(), which also counts it for the run under way. When
 * tick() sees that run end, it removes only what the run's length accounts for beyond that count.
 */
#include "serial/answerledger.h"

#include <QHash>

#include <algorithm>

namespace serial {

void AnswerLedger::expect(const QByteArray &tag, int length, qint64 nowMs)
{
    m_owed.append({tag, length, nowMs});
}

void AnswerLedger::consume(int answers)
{
    if (answers > 0)
        m_owed.remove(0, std::min<qsizetype>(answers, m_owed.size()));
}

void AnswerLedger::answered()
{
    consume(1);
    ++m_runTaken;
}

void AnswerLedger::tick(qint64 bytes)
{
    if (bytes > 0) {
        m_runBytes += bytes;
        // Bytes restart the count, so only quiet ticks in a row end a run.
        m_quietTicks = 0;
        return;
    }
    if (m_runBytes == 0 || ++m_quietTicks < RunGapTicks)
        return;
    // A run holds as many answers as its length makes of the oldest owed
    // one's, rounded, and at least one when it is no mere noise.
    int answers = 0;
    if (m_runBytes >= MinAnswerBytes) {
        const qint64 length = m_owed.isEmpty() ? m_runBytes : std::max(1, m_owed.first().length);
        answers = int(std::max<qint64>(1, (m_runBytes + length / 2) / length));
    }
    // With 405 bytes owed, a run of 820 makes (820 + 202) / 405 = 2 answers; if answered() already
    // took one, only one more goes.
    consume(answers - m_runTaken);
    m_runBytes = 0;
    m_runTaken = 0;
    m_quietTicks = 0;
}

void AnswerLedger::clear()
{
    m_owed.clear();
    m_runBytes = 0;
    m_runTaken = 0;
    m_quietTicks = 0;
}

void AnswerLedger::forget(qint64 nowMs)
{
    m_owed.removeIf([&](const Owed &o) { return nowMs - o.sentMs >= m_forgetMs; });
}

int AnswerLedger::owed(qint64 nowMs)
{
    forget(nowMs);
    return int(m_owed.size());
}

int AnswerLedger::owedToOneOther(const QByteArray &tag, qint64 nowMs)
{
    forget(nowMs);
    QHash<QByteArray, int> counts;
    int most = 0;
    for (const Owed &o : std::as_const(m_owed)) {
        if (o.tag != tag)
            most = std::max(most, ++counts[o.tag]);
    }
    return most;
}

}
