/*
 * Books each sent terminator as an owed answer and strikes it off by one of two routes: answered()
 * when a response wait succeeds, endRun() for what else the run's bytes amount to. Both work on
 * one list in sending order, so endRun() must leave out what answered() has paid.
 */
#include "serial/answerledger.h"

#include <algorithm>
#include <utility>

namespace serial {

void AnswerLedger::expect(const CommandInMode &command, int length, qint64 nowMs)
{
    m_owed.append({command, length, nowMs});
}

void AnswerLedger::consume(int answers)
{
    if (answers > 0)
        m_owed.remove(0, std::min<qsizetype>(answers, m_owed.size()));
}

bool AnswerLedger::answered(const CommandInMode &command, QByteArrayView answer)
{
    ++m_runTaken;
    m_runTakenLength = int(answer.size());
    for (auto it = m_accepted.cbegin(); it != m_accepted.cend(); ++it) {
        // The bytes must match in full, so accepted() has to be given the same length of an answer
        // as this call.
        if (it.key() == command || it.key().mode != command.mode || it.value() != answer)
            continue;
        const auto owedThere
            = std::find_if(m_owed.cbegin(), m_owed.cend(), [&](const Owed &o) { return o.command == it.key(); });
        if (owedThere != m_owed.cend())
            m_owed.erase(owedThere);
        return true;
    }
    consume(1);
    return false;
}

void AnswerLedger::accepted(const CommandInMode &command, QByteArrayView answer)
{
    m_accepted.insert(command, answer.toByteArray());
}

void AnswerLedger::tick(qint64 bytes, qint64 nowMs)
{
    forget(nowMs);
    if (bytes > 0) {
        if (m_runBytes == 0)
            m_runStartMs = nowMs;
        m_runBytes += bytes;
        m_quietTicks = 0;
        return;
    }
    if (m_runBytes == 0 || ++m_quietTicks < RunGapTicks)
        return;
    endRun();
}

void AnswerLedger::endRun()
{
    // Rounds to the nearest whole answer: at a length of 405, 607 bytes make one and 608 make two.
    const auto rounded = [](qint64 bytes, qint64 length) { return (bytes + length / 2) / length; };
    // Two answers back to back that one response took count as two: the
    // bytes taken, rounded to answers of the length taken last, less the
    // answers that answered() has paid already.
    const qint64 takenBeyond
        = m_runTaken > 0 && m_runTakenLength > 0 ? rounded(m_runTakenBytes, m_runTakenLength) - m_runTaken : 0;
    // What no response took holds as many answers as its length makes of the
    // oldest owed one's, rounded, and at least one when it is no mere noise.
    const qint64 untaken = m_runBytes - m_runTakenBytes;
    qint64 untakenAnswers = 0;
    if (untaken >= MinAnswerBytes) {
        // With nothing owed there is no length to measure by, so the whole run counts as one
        // answer, and thus as a stray.
        const qint64 length = m_owed.isEmpty() ? untaken : std::max(1, m_owed.first().length);
        untakenAnswers = std::max<qint64>(1, rounded(untaken, length));
        ++m_untaken;
    }
    const qint64 answers = std::max<qint64>(0, takenBeyond) + untakenAnswers;
    // Must come before consume(), which stops at the list's size and would hide the surplus.
    if (answers > m_owed.size()) {
        if (!m_strayFrom)
            m_strayFrom = m_runStartMs;
        if (untakenAnswers > 0)
            ++m_untakenStrays;
    }
    consume(int(answers));
    m_runBytes = 0;
    m_runTakenBytes = 0;
    m_runTaken = 0;
    m_quietTicks = 0;
}

void AnswerLedger::clear()
{
    // The untaken counters keep running, as Link's Confirmation compares them with values it read
    // earlier.
    m_owed.clear();
    m_accepted.clear();
    m_runBytes = 0;
    m_runTakenBytes = 0;
    m_runTaken = 0;
    m_quietTicks = 0;
    m_strayFrom.reset();
}

std::optional<qint64> AnswerLedger::takeStray()
{
    return std::exchange(m_strayFrom, std::nullopt);
}

void AnswerLedger::forget(qint64 nowMs)
{
    m_owed.removeIf([&](const Owed &o) { return nowMs - o.sentMs >= m_forgetMs; });
}

int AnswerLedger::owedToOneOther(const CommandInMode &command) const
{
    // With one answer owed to A and two to B, asking for A gives 2, and Confirmation then wants at
    // least three equal responses.
    QHash<CommandInMode, int> counts;
    int most = 0;
    for (const Owed &o : m_owed) {
        if (o.command != command)
            most = std::max(most, ++counts[o.command]);
    }
    return most;
}

}
