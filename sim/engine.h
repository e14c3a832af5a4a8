#pragma once

#include "sim/memory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace sim {

// Ways the instrument can misbehave; the defaults are a healthy instrument.
// Response faults apply to the answers of "MS?" and "MSnn".
struct Faults
{
    // Answers nothing at all, not even the echo.
    bool silent = false;
    // The lone carriage return that is first answered with a prompt (1 = the first).
    int promptFromCarriageReturn = 1;
    // The prompt is sent without its '>'.
    bool promptLineEndsOnly = false;
    // The port cannot be opened by the program (held by the simulator itself).
    bool refuseOpen = false;
    // Each echo is sent in one write with these bytes behind it.
    QByteArray extraAfterEcho;
    // Every echoed character is replaced by another one.
    bool wrongEcho = false;
    // Echoes are held back this long, for this many commands after the
    // faults were set (negative: all).
    int lateEchoMs = 0;
    int lateEchoCount = -1;
    // The response is held back this long after the command ran, plus up to
    // lateAnswerJitterMs more, drawn anew for each response ...
    int lateAnswerMs = 0;
    int lateAnswerJitterMs = 0;
    // ... for this many responses after the faults were set (negative: all).
    int lateAnswerCount = -1;
    // A late response stops after this many bytes (negative: sent whole).
    int lateAnswerCutTo = -1;
    // At the terminator of a record command an exact copy of the meter's last
    // answer to another position goes out first, and the real answer this
    // long after it (0: no copy) ...
    int copyFirstMs = 0;
    // ... for this many record commands after the faults were set that have
    // such an answer to copy (negative: all) ...
    int copyFirstCount = -1;
    // ... or, when not negative, a copy of this position's record, whatever was asked before.
    int copyOfPosition = -1;
    // Every answer to "MS?" and "MSnn" is the one the meter owed the request
    // before it; the first is its answer to the last such request before the
    // faults were set.
    bool oneAnswerBehind = false;
    // Only the first k bytes of the response are sent (negative: all).
    int stopAfterBytes = -1;
    // The line is unplugged after k bytes of the response (negative: never).
    int unplugAfterBytes = -1;
    // Directory entry i reads "G" instead of a hexadecimal number.
    int nonHexDirectoryEntry = -1;
    // Point group i of every record reads "x" instead of a number.
    int malformedPointGroup = -1;
    // Every record is made of line ends only.
    bool recordLineEndsOnly = false;
    // Response byte k is a zero byte.
    int zeroByteAt = -1;
    // This many bytes are added to the end of the response.
    int extraResponseBytes = 0;
    // The response is padded to at least this many bytes and written at once,
    // ignoring the pacing.
    int burstBytes = 0;
};

struct Config
{
    Mode initialMode = Mode::Sat;
    // How long a mode switch takes; input is ignored meanwhile.
    int switchMs = 4000;
    // Output goes out at the line rate of 57600 baud 8N1 instead of at once.
    bool paced = false;
    Faults faults;
};

// A piece of output with its schedule.
struct Output
{
    QByteArray bytes;
    // Delay after the input that caused it.
    int delayMs = 0;
    // Written at once, in one write, even when the output is paced.
    bool burst = false;
    // The line goes away right after these bytes.
    bool unplugAfter = false;
};

// The instrument's command interpreter, without any I/O: it takes what the
// program wrote and returns what the instrument answers.
class Engine
{
public:
    explicit Engine(const Config &config = {});

    QList<Output> feed(QByteArrayView input, qint64 nowMs);

    const Config &config() const { return m_config; }
    void setConfig(const Config &config);
    Faults &faults() { return m_config.faults; }

    // The mode in effect at nowMs; a switch takes effect when it has finished.
    Mode mode(qint64 nowMs);
    bool switching(qint64 nowMs) const { return nowMs < m_busyUntil; }
    // The line typed so far.
    QByteArray line() const { return m_line; }
    // Forgets the half-typed line and the probes counted, as after a power cycle.
    void hangUp();

    Memory &memory(Mode mode) { return mode == Mode::Sat ? m_sat : m_tv; }
    void setRecord(Mode mode, int position, const MemoryRecord &record);
    void clearRecord(Mode mode, int position);

    // The answers as a healthy instrument gives them in the current mode.
    QByteArray directoryResponse(qint64 nowMs);
    QByteArray recordResponse(int position, qint64 nowMs);

private:
    void run(const QByteArray &command, qint64 nowMs, QList<Output> &out);
    void respond(QByteArray response, QList<Output> &out, int delayMs = 0);

    Config m_config;
    Memory m_sat;
    Memory m_tv;
    Mode m_mode;
    Mode m_pendingMode;
    qint64 m_busyUntil = 0;
    QByteArray m_line;
    int m_loneCarriageReturns = 0;
    int m_lateAnswers = 0;
    int m_lateEchoes = 0;
    int m_copies = 0;
    // The last answer to "MS?" or "MSnn", and the last record answers to the
    // last position asked for and to the one before it.
    QByteArray m_lastAnswer;
    int m_lastPosition = -1;
    QByteArray m_lastRecord;
    QByteArray m_otherRecord;
    // The jitter's own sequence, the same in every run.
    quint32 m_jitterState = 1;
};

}
