#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace serial {

// The answers the meter may still owe: every terminator sent asks for one
// answer, which may come late, cut short or not at all. An answer counts as
// seen when a response wait takes it whole, or when a run of input ends that
// is long enough to be one (a run ends after a few receive ticks without
// bytes); the oldest owed answer goes first, as the meter answers in order.
// While answers are owed, input may be an earlier command's answer.
class AnswerLedger
{
public:
    // Shorter runs are noise, not answers (the shortest answer the program asks for is 405 bytes).
    static constexpr int MinAnswerBytes = 100;
    // Receive ticks without bytes that end a run.
    static constexpr int RunGapTicks = 3;

    explicit AnswerLedger(int forgetMs)
        : m_forgetMs(forgetMs)
    {}

    // A terminator went out for the command tagged so, whose answer has this length.
    void expect(const QByteArray &tag, int length, qint64 nowMs);
    // A response wait took a whole answer out of the run under way.
    void answered();
    // One receive tick that brought this many bytes.
    void tick(qint64 bytes);
    void clear();

    // Owed answers, after those older than the forget time have been given up.
    int owed(qint64 nowMs);
    // The most answers owed to any one command other than the one tagged so.
    int owedToOneOther(const QByteArray &tag, qint64 nowMs);

private:
    struct Owed
    {
        QByteArray tag;
        int length;
        qint64 sentMs;
    };
    void consume(int answers);
    void forget(qint64 nowMs);

    int m_forgetMs;
    QList<Owed> m_owed;
    qint64 m_runBytes = 0;
    int m_runTaken = 0;
    int m_quietTicks = 0;
};

}
