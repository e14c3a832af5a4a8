#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace serial {

// What the meter may still send: every terminator sent asks for one answer,
// which may come late, cut short or not at all, and an answer already given
// may come again in place of another. An answer counts as seen when a response
// wait takes it whole, or when a run of input ends that is long enough to be
// one (a run ends after a few receive ticks without bytes); the oldest owed
// answer goes first, as the meter answers in order. While answers are owed,
// input may be an earlier command's answer.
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
    // A response wait took a whole answer, whose first bytes are `answer`, for
    // the command tagged so, out of the run under way. True when it is a copy:
    // the bytes last accepted for another command of the same kind (the same
    // mode and length). A copy pays an answer owed to that command, where one
    // is (a meter one answer behind sends it in place of this one's), else
    // none: it came on top of what was owed.
    bool answered(const QByteArray &tag, const QByteArray &kind, QByteArrayView answer);
    // Bytes of the run under way that went into a response.
    void took(qint64 bytes) { m_runTakenBytes += bytes; }
    // The answer to the command tagged so was accepted; a later copy of it
    // stands in for another command's.
    void accepted(const QByteArray &tag, const QByteArray &kind, QByteArrayView answer);
    // One receive tick that brought this many bytes.
    void tick(qint64 bytes, qint64 nowMs);
    void clear();

    // Owed answers, after those older than the forget time have been given up.
    int owed(qint64 nowMs);
    // The most answers owed to any one command other than the one tagged so.
    int owedToOneOther(const QByteArray &tag, qint64 nowMs);
    // How many runs, so far, held an answer that no response took.
    quint64 untakenAnswers() const { return m_untaken; }
    // How many of them brought more answers than were owed.
    quint64 untakenStrays() const { return m_untakenStrays; }
    // When the first run began, since the last call, that brought more
    // answers than were owed, taken by a response or not (a stray answer).
    std::optional<qint64> takeStray();

private:
    struct Owed
    {
        QByteArray tag;
        int length;
        qint64 sentMs;
    };
    struct Accepted
    {
        QByteArray kind;
        QByteArray answer;
    };
    void consume(int answers);
    void forget(qint64 nowMs);
    void endRun();

    int m_forgetMs;
    QList<Owed> m_owed;
    QHash<QByteArray, Accepted> m_accepted;
    qint64 m_runBytes = 0;
    qint64 m_runTakenBytes = 0;
    qint64 m_runStartMs = 0;
    int m_runTaken = 0;
    int m_runTakenLength = 0;
    int m_quietTicks = 0;
    quint64 m_untaken = 0;
    quint64 m_untakenStrays = 0;
    std::optional<qint64> m_strayFrom;
};

}
