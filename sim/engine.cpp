/*
 * Turns the characters written to the instrument into pieces of output with delays, including the
 * faults a test can switch on. feed collects a line up to its carriage return and hands it to run,
 * which starts a mode switch or builds an answer from the current mode's memory; respond then
 * applies the response faults. Time comes in with each call, so a mode switch ends at the first
 * query after its deadline. The line and the previous answers persist between calls.
 */
#include "sim/engine.h"

#include <cctype>

namespace sim {

namespace {
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;

QByteArray lineEndsOnly(int length)
{
    QByteArray text;
    while (text.size() < length)
        text.append("\r\n");
    text.truncate(length);
    return text;
}

// Leaves the text alone unless the piece fits whole, so a damaged answer keeps its length.
void overwrite(QByteArray &text, int at, const QByteArray &with)
{
    if (at >= 0 && at + with.size() <= text.size())
        text.replace(at, with.size(), with);
}
}

Engine::Engine(const Config &config)
    : m_config(config)
    , m_sat(defaultSatMemory())
    , m_tv(defaultTvMemory())
    , m_mode(config.initialMode)
    , m_pendingMode(config.initialMode)
{}

void Engine::setConfig(const Config &config)
{
    // The counters start over so that the fault limits count from here; memory, mode and earlier
    // answers stay.
    m_config = config;
    m_lateAnswers = 0;
    m_lateEchoes = 0;
    m_copies = 0;
}

void Engine::hangUp()
{
    m_line.clear();
    m_loneCarriageReturns = 0;
}

Mode Engine::mode(qint64 nowMs)
{
    if (!switching(nowMs))
        m_mode = m_pendingMode;
    return m_mode;
}

void Engine::setRecord(Mode mode, int position, const MemoryRecord &record)
{
    if (position >= 0 && position < PositionCount)
        memory(mode).positions[position] = record;
}

void Engine::clearRecord(Mode mode, int position)
{
    if (position >= 0 && position < PositionCount)
        memory(mode).positions[position].reset();
}

QByteArray Engine::directoryResponse(qint64 nowMs)
{
    return memory(mode(nowMs)).directory();
}

QByteArray Engine::recordResponse(int position, qint64 nowMs)
{
    return memory(mode(nowMs)).record(position);
}

QList<Output> Engine::feed(QByteArrayView input, qint64 nowMs)
{
    QList<Output> out;
    const Faults &f = m_config.faults;
    if (f.silent)
        return out;

    QByteArray echo;
    // Runs at each carriage return, so that the echo precedes the command's answer, and at the end
    // of the input, so that a half-typed line is echoed too.
    auto flushEcho = [&] {
        if (echo.isEmpty())
            return;
        int delayMs = 0;
        if (f.lateEchoMs > 0 && (f.lateEchoCount < 0 || m_lateEchoes < f.lateEchoCount)) {
            delayMs = f.lateEchoMs;
            ++m_lateEchoes;
        }
        out.append({echo + f.extraAfterEcho, delayMs, !f.extraAfterEcho.isEmpty()});
        echo.clear();
    };

    for (char c : input) {
        if (switching(nowMs) || c == Xon || c == Xoff || c == '\n')
            continue;
        if (c != '\r') {
            m_line.append(c);
            // A typed '#' becomes '*', since replacing it with '#' would echo it correctly.
            echo.append(f.wrongEcho ? (c == '#' ? '*' : '#') : c);
            continue;
        }
        flushEcho();
        if (m_line.isEmpty()) {
            ++m_loneCarriageReturns;
            // The count runs until hangUp, whatever commands come in between: with a value of 3
            // the first two get nothing and each later one gets a prompt.
            if (m_loneCarriageReturns >= f.promptFromCarriageReturn)
                out.append({f.promptLineEndsOnly ? QByteArray("\r\n") : QByteArray("\r\n>")});
            continue;
        }
        const QByteArray command = m_line;
        m_line.clear();
        run(command, nowMs, out);
    }
    flushEcho();
    return out;
}

void Engine::run(const QByteArray &command, qint64 nowMs, QList<Output> &out)
{
    const Faults &f = m_config.faults;
    if (command == "rS" || command == "rT") {
        // Settles an earlier switch that has finished but was not queried since; otherwise m_mode
        // would name the mode before it while the new switch runs.
        mode(nowMs);
        m_pendingMode = command == "rS" ? Mode::Sat : Mode::Tv;
        m_busyUntil = nowMs + m_config.switchMs;
        return;
    }
    if (command == "PW0")
        return;
    if (command == "MS?") {
        QByteArray text = directoryResponse(nowMs);
        // Entries lie four bytes apart behind two leading bytes, so entry 3 is overwritten from
        // byte 14.
        if (f.nonHexDirectoryEntry >= 0 && f.nonHexDirectoryEntry < PositionCount)
            overwrite(text, 2 + 4 * f.nonHexDirectoryEntry, "G  ");
        respond(text, out);
        return;
    }
    const bool record = command.size() == 4 && command.startsWith("MS") && std::isdigit(uchar(command[2]))
        && std::isdigit(uchar(command[3]));
    if (record) {
        const int position = command.mid(2).toInt();
        if (f.recordLineEndsOnly) {
            respond(lineEndsOnly(RecordLength), out);
            return;
        }
        QByteArray text = recordResponse(position, nowMs);
        const int i = f.malformedPointGroup;
        if (i >= 0 && i < PointCount) {
            const std::optional<MemoryRecord> &r = memory(mode(nowMs)).positions[position];
            const int perLine = r ? r->layout.pointGroupsPerLine : 0;
            // Each full line before the group adds two bytes of line end: with 10 groups per line,
            // group 25 follows 2 line ends and moves by 4 bytes. A free position counts none.
            const int runs = perLine > 0 ? i / perLine : 0;
            overwrite(text, FirstPointGroup + PointGroupWidth * i + 2 * runs,
                      QByteArray("x").leftJustified(PointGroupWidth, ' '));
        }
        // After requests for 5, 5 and 7, the second 5 gets what preceded the first, and 7 gets the
        // record of 5. With no earlier position this is empty, and no copy goes out unless
        // copyOfPosition supplies one.
        const QByteArray other = position == m_lastPosition ? m_otherRecord : m_lastRecord;
        if (position != m_lastPosition) {
            m_otherRecord = m_lastRecord;
            m_lastPosition = position;
        }
        m_lastRecord = text;
        const QByteArray copy = f.copyOfPosition >= 0 ? recordResponse(f.copyOfPosition, nowMs) : other;
        if (f.copyFirstMs > 0 && !copy.isEmpty() && (f.copyFirstCount < 0 || m_copies < f.copyFirstCount)) {
            ++m_copies;
            out.append({copy});
            respond(text, out, f.copyFirstMs);
            return;
        }
        respond(text, out);
        return;
    }
    // Anything else is refused with a short mark.
    out.append({"\r\n?"});
}

void Engine::respond(QByteArray response, QList<Output> &out, int delayMs)
{
    const Faults &f = m_config.faults;
    // The new answer is kept before the faults below alter it, so damage to one response does not
    // carry over into the next.
    if (f.oneAnswerBehind)
        std::swap(response, m_lastAnswer);
    else
        m_lastAnswer = response;
    Output o;
    o.delayMs = delayMs;
    if (f.zeroByteAt >= 0 && f.zeroByteAt < response.size())
        response[f.zeroByteAt] = '\0';
    if (f.extraResponseBytes > 0)
        response.append(QByteArray(f.extraResponseBytes, 'Z'));
    // Padding comes before the cuts: 100 bytes padded to 4096 with stopAfterBytes at 10 still send
    // 10.
    if (f.burstBytes > response.size())
        response.append(QByteArray(f.burstBytes - response.size(), ' '));
    o.burst = f.burstBytes > 0;
    if (f.stopAfterBytes >= 0)
        response.truncate(f.stopAfterBytes);
    if (f.unplugAfterBytes >= 0) {
        response.truncate(f.unplugAfterBytes);
        o.unplugAfter = true;
    }
    o.bytes = response;
    if (f.lateAnswerMs > 0 && (f.lateAnswerCount < 0 || m_lateAnswers < f.lateAnswerCount)) {
        o.delayMs += f.lateAnswerMs;
        if (f.lateAnswerJitterMs > 0) {
            // The unsigned product wraps at 32 bits, and the modulus of limit plus one includes
            // the limit itself: 50 gives 0 to 50 ms.
            m_jitterState = m_jitterState * 1664525u + 1013904223u;
            o.delayMs += int((m_jitterState >> 8) % quint32(f.lateAnswerJitterMs + 1));
        }
        if (f.lateAnswerCutTo >= 0)
            o.bytes.truncate(f.lateAnswerCutTo);
        ++m_lateAnswers;
    }
    out.append(o);
}

}
