#pragma once

#include "protocol/mode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace serial {

// A command as the meter takes it: the same command in the same mode asks for the same bytes.
struct CommandInMode
{
    QByteArray command;
    protocol::Mode mode;

    friend bool operator==(const CommandInMode &, const CommandInMode &) = default;
};

inline size_t qHash(const CommandInMode &c, size_t seed = 0)
{
    return qHashMulti(seed, c.command, int(c.mode));
}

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

    // A terminator went out for the command, whose answer has this length.
    void expect(const CommandInMode &command, int length, qint64 nowMs);
    // A response wait took a whole answer, whose first bytes are `answer`, for
    // the command, out of the run under way. True when it is a copy: the
    // bytes last accepted for another command in the same mode. A copy pays
    // an answer owed to that command, where one is (a meter one answer behind
    // sends it in place of this one's), else none: it came on top of what was
    // owed.
    bool answered(const CommandInMode &command, QByteArrayView answer);
    // Bytes of the run under way that went into a response.
    void took(qint64 bytes) { m_runTakenBytes += bytes; }
    // The answer to the command was accepted; a later copy of it stands in
    // for another command's.
    void accepted(const CommandInMode &command, QByteArrayView answer);
    // One receive tick that brought this many bytes. Time advances here, so
    // answers owed for longer than the forget time are given up here.
    void tick(qint64 bytes, qint64 nowMs);
    void clear();

    // Owed answers, as of the last tick.
    int owed() const { return int(m_owed.size()); }
    // The most answers owed to any one command other than this one.
    int owedToOneOther(const CommandInMode &command) const;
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
        CommandInMode command;
        int length;
        qint64 sentMs;
    };
    void consume(int answers);
    void forget(qint64 nowMs);
    void endRun();

    int m_forgetMs;
    QList<Owed> m_owed;
    // The answer last accepted for each command.
    QHash<CommandInMode, QByteArray> m_accepted;
    // The run of input under way: all its bytes, and those a response wait took.
    qint64 m_runBytes = 0;
    qint64 m_runTakenBytes = 0;
    qint64 m_runStartMs = 0;
    // The whole answers that response waits took out of the run under way
    // (one per answered()), and the length of the last. A response wait takes
    // everything up to the line's quiet, so its bytes may hold more answers
    // than it counted: endRun() rounds them to answers of that length and
    // pays the ones beyond m_runTaken, which answered() has paid already.
    int m_runTaken = 0;
    int m_runTakenLength = 0;
    int m_quietTicks = 0;
    quint64 m_untaken = 0;
    quint64 m_untakenStrays = 0;
    std::optional<qint64> m_strayFrom;
};

}
