#include "serial/link.h"

#include "serial/porttable.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cstring>
#include <utility>

namespace serial {

Link::Link(const Timings &timings, std::unique_ptr<Port> port, base::MessageSink &sink, Pacer &pacer, QObject *parent)
    : QObject(parent)
    , m_pacer(pacer)
    , m_timings(timings)
    , m_port(std::move(port))
    , m_sink(sink)
    , m_ledger(timings.answerForgetMs)
{
    m_pacer.setTick(20, [this] { Timer1Timer(); });
}

Link::Link(const Timings &timings, std::unique_ptr<Port> port, base::MessageSink &sink, QObject *parent)
    : QObject(parent)
    , m_ownPacer(makeRealPacer())
    , m_pacer(*m_ownPacer)
    , m_timings(timings)
    , m_port(std::move(port))
    , m_sink(sink)
    , m_ledger(timings.answerForgetMs)
{
    m_pacer.setTick(20, [this] { Timer1Timer(); });
}

Link::~Link()
{
    // A pacer of the caller's outlives the link and must not tick into it.
    m_pacer.stopTick();
    m_pacer.setTick(20, {});
}

void Link::closePort()
{
    m_port->close();
    // Nothing that comes on another port, or after the meter was plugged in again, answers what was sent here.
    m_ledger.clear();
    m_accepted.clear();
    m_answersSeen = LineState::InStep;
}

void Link::warn(const char *text)
{
    // A box opened here holds up this tick and every later one until it
    // closes, but other code's boxes let ticks run and warn: one box at a time
    // is enough. The port's bounded read buffer keeps the line held back meanwhile.
    if (m_warningOpen)
        return;
    QScopedValueRollback guard(m_warningOpen, true);
    m_sink.message(QString::fromLatin1(text));
}

void Link::Timer1Timer()
{
    const qint32 before = ComBufPointer;
    collect();
    // Wrapped counts are rare and only shorten a run, never lengthen it.
    m_ledger.tick(std::max<qint64>(0, ComBufPointer - before), now());
    if (const std::optional<qint64> from = m_ledger.takeStray())
        strayAnswer(*from);
}

void Link::strayAnswer(qint64 fromMs)
{
    m_answersSeen = LineState::Doubtful;
    // A stand-in's own answer comes at most the forget time after it.
    const qint64 since = fromMs - m_timings.answerForgetMs;
    const auto first
        = std::find_if(m_accepted.cbegin(), m_accepted.cend(), [&](const Accepted &a) { return a.atMs >= since; });
    if (first == m_accepted.cend())
        return;
    // Its receivers may open boxes, which the tick that saw it must not wait for.
    QMetaObject::invokeMethod(
        this, [this, from = first->number, to = m_answers] { emit answersInDoubt(from, to); }, Qt::QueuedConnection);
}

void Link::collect()
{
    if (!m_port->isOpen())
        return;
    const std::optional<qint64> waiting = m_port->bytesWaiting();
    if (!waiting || *waiting <= 0)
        return;
    if (*waiting > TickReadLimit)
        warn("ERROR, Stat.cbInQue is out of bounds...");
    // Whatever does not fit into the scratch buffer or behind ComBufPointer
    // stays waiting for the next tick. Ticks run during the box above may have
    // moved the count, so the room is taken now.
    const qint64 room = std::min<qint64>(TickReadLimit, ComBufSize - ComBufPointer);
    const qint64 got = m_port->read(m_scratch.data(), std::min<qint64>(*waiting, room));
    if (got > TickReadLimit)
        warn("ERROR, BytesRead is out of bounds...");
    if (got > 0) {
        const qint64 n = std::min<qint64>(got, ComBufSize - ComBufPointer);
        std::memcpy(ComBuf.data() + ComBufPointer, m_scratch.data(), size_t(n));
        ComBufPointer += qint32(n);
    }
    if (ComBufPointer > WarnAbove)
        warn("ERROR, ComBufPointer is out of bounds...");
    if (ComBufPointer >= WrapAt)
        ComBufPointer = 0;
}

bool Link::SendBytes(const char *data, int count)
{
    if (!m_port->isOpen()) {
        m_sink.message(QStringLiteral("ERROR, No commport."));
        return false;
    }
    m_port->write(data, count);
    return true;
}

bool Link::SendString(const char *text)
{
    return SendBytes(text, int(std::strlen(text)));
}

void Link::Delay(int ms)
{
    // One deadline serves every wait, so a wait started inside this one ends both.
    m_pacer.wait(ms);
}

Link::SearchResult Link::findInstrument(const std::function<void(int)> &onPort)
{
    closePort();
    bool anyOpened = false;
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n) {
        m_pacer.stopTick();
        onPort(n);
        if (m_port->open(n) != Port::OpenResult::Opened)
            continue;
        anyOpened = true;
        LineSettings settings;
        if (!m_port->readSettings(settings) || !m_port->writeSettings(instrumentLineSettings(settings))) {
            m_port->close();
            continue;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The search is silent: a port that vanishes here is only one that
            // did not answer, so the probe writes past SendBytes and its box.
            m_port->write("\r", 1);
            Delay(m_timings.probeMs);
            const std::optional<qint64> waiting = m_port->bytesWaiting();
            if (waiting && *waiting > 0) {
                const qint64 got = m_port->read(ComBuf.data(), std::min<qint64>(*waiting, ComBufSize));
                if (got > 0 && std::memchr(ComBuf.data(), '>', size_t(got))) {
                    m_pacer.startTick();
                    return SearchResult::Found;
                }
            }
            Delay(m_timings.probeRetryMs);
        }
        m_port->close();
    }
    return anyOpened ? SearchResult::NotFound : SearchResult::NoPort;
}

bool Link::drain(int tickMs, int quietMs)
{
    const qint64 start = now();
    const auto elapsed = [&] { return now() - start; };
    // When the line was last seen busy and last seen quiet for a whole tick;
    // the start of the drain counts as busy.
    qint64 busyAt = 0;
    qint64 quietAt = 0;
    // What the failed attempt before counted is older than the quiet to wait for.
    if (quietMs > 0)
        ComBufPointer = 0;
    Delay(tickMs);
    for (;;) {
        if (m_cancelled)
            return false;
        int nextTickMs = tickMs;
        if (ComBufPointer != 0) {
            // A line that never falls silent for a whole tick.
            if (elapsed() - quietAt >= m_timings.drainLimitMs)
                return false;
            ComBufPointer = 0;
            busyAt = elapsed();
        } else {
            quietAt = elapsed();
            const qint64 quiet = quietAt - busyAt;
            // A line with bursts more often than the quiet asked for settles,
            // after the drain's bound, for one quiet tick; the checks of a
            // doubtful line then keep its bursts out of the answer.
            if (quiet >= quietMs || quietAt >= m_timings.drainLimitMs)
                return true;
            nextTickMs = int(std::min<qint64>(tickMs, quietMs - quiet));
        }
        Delay(nextTickMs);
    }
}

bool Link::waitFor(int target, int tickMs, int stallLimit)
{
    WaitRule rule(target, stallLimit);
    while (!rule.reached(ComBufPointer)) {
        Delay(tickMs);
        if (m_cancelled || !rule.afterTick(ComBufPointer))
            return false;
    }
    return true;
}

bool Link::waitForEcho(const QByteArray &command, int tickMs, int stallLimit)
{
    // The stalls count as for any echo; only the command's own characters end the wait.
    WaitRule rule(ComBufSize + 1, stallLimit);
    while (!received().contains(command)) {
        Delay(tickMs);
        if (m_cancelled || !rule.afterTick(ComBufPointer))
            return false;
    }
    return true;
}

bool Link::waitForTail(int tickMs, QByteArray &response)
{
    const qint64 start = now();
    const auto elapsed = [&] { return now() - start; };
    qint64 quietFrom = 0;
    // What follows is taken out of the buffer tick by tick, so that an answer
    // behind the response neither wraps the count nor draws its warnings.
    response.append(ComBuf.data(), ComBufPointer);
    ComBufPointer = 0;
    while (elapsed() - quietFrom < m_timings.responseTailQuietMs) {
        Delay(tickMs);
        if (m_cancelled)
            return false;
        if (ComBufPointer != 0) {
            response.append(ComBuf.data(), ComBufPointer);
            m_ledger.took(ComBufPointer);
            ComBufPointer = 0;
            // A response that never ends is no response.
            if (elapsed() >= m_timings.drainLimitMs || response.size() >= ComBufSize)
                return false;
            quietFrom = elapsed();
        }
    }
    return true;
}

void Link::cancelExchange()
{
    if (!m_exchanging)
        return;
    m_cancelled = true;
    // Ends the paced wait under way, and with it every wait around it.
    m_pacer.endWait();
}

Link::LineState Link::lineState() const
{
    return m_answersSeen == LineState::Doubtful || m_ledger.owed() > 0 ? LineState::Doubtful : LineState::InStep;
}

bool Link::sendCommand(const TimingProfile &profile, const QByteArray &command, LineState state)
{
    SendString(command.constData());
    return state == LineState::Doubtful ? waitForEcho(command, profile.echoTickMs, profile.echoStallLimit)
                                        : waitFor(int(command.size()), profile.echoTickMs, profile.echoStallLimit);
}

void Link::sendTerminator(const CommandInMode &command, int expectedLength)
{
    ComBufPointer = 0;
    SendString("\r");
    m_ledger.expect(command, expectedLength, now());
}

Link::Response Link::awaitResponse(const TimingProfile &profile, const CommandInMode &command, int expectedLength)
{
    if (!waitFor(expectedLength, profile.responseTickMs, profile.responseStallLimit))
        return Response::None;
    const bool copy = m_ledger.answered(command, {ComBuf.data(), qsizetype(expectedLength)});
    m_ledger.took(ComBufPointer);
    return copy ? Response::Copy : Response::New;
}

namespace {
// The responses of an exchange on a doubtful line, until as many in a row
// have given the same bytes as confirm them.
class Confirmation
{
    using LineState = Link::LineState;

public:
    // Answers owed to other commands could stand in for this one's, and as
    // many of them as are owed to one command could come one after another.
    Confirmation(const AnswerLedger &ledger, const CommandInMode &command)
        : m_ledger(ledger)
        , m_needed(std::max(2, ledger.owedToOneOther(command) + 1))
        , m_untakenBefore(ledger.untakenAnswers())
        , m_strays(ledger.untakenStrays())
    {}

    // One more whole response, which came for the exchange's first terminator
    // or not; true once it confirms the candidate.
    bool confirms(const QByteArray &response, bool copy, bool first)
    {
        // An answer that came on its own while none was owed may have been
        // the candidate's real one, standing in for it.
        if (m_ledger.untakenStrays() != m_strays) {
            m_strays = m_ledger.untakenStrays();
            m_agreeing = 0;
        }
        if (m_agreeing > 0 && response == m_candidate) {
            ++m_agreeing;
        } else {
            m_candidate = response;
            m_agreeing = 1;
            m_copy = copy;
            m_first = first;
        }
        const bool copyStands = !m_copy || m_ledger.untakenAnswers() == m_untakenBefore;
        return copyStands && m_agreeing >= m_needed + (m_copy ? 1 : 0);
    }

    // The line behind the confirmed answer: doubtful when that was a copy,
    // came for a later terminator than the first, or ran long.
    LineState lineAfter(int expectedLength) const
    {
        return m_copy || !m_first || m_candidate.size() > expectedLength ? LineState::Doubtful : LineState::InStep;
    }

private:
    const AnswerLedger &m_ledger;
    const int m_needed;
    const quint64 m_untakenBefore;
    quint64 m_strays;
    QByteArray m_candidate;
    int m_agreeing = 0;
    bool m_copy = false;
    // The candidate came for the exchange's first terminator.
    bool m_first = false;
};
}

bool Link::exchange(const TimingProfile &profile, const QByteArray &command, int expectedLength)
{
    // One buffer and one ledger serve one exchange: callers start none inside another's waits.
    Q_ASSERT(!m_exchanging);
    QScopedValueRollback exchanging(m_exchanging, true);
    m_cancelled = false;
    const CommandInMode asked{command, profile.mode};
    Confirmation confirmation(m_ledger, asked);
    bool terminatorSent = false;
    for (int attempt = 0; attempt < ExchangeAttempts && !m_cancelled; ++attempt) {
        const LineState state = lineState();
        if (!drain(profile.drainTickMs, state == LineState::Doubtful ? m_timings.lateAnswerQuietMs : 0))
            continue;
        // Without its terminator the command asked for nothing.
        if (!sendCommand(profile, command, state))
            continue;
        sendTerminator(asked, expectedLength);
        const bool first = !std::exchange(terminatorSent, true);
        const Response response = awaitResponse(profile, asked, expectedLength);
        if (response == Response::None)
            continue;
        if (state == LineState::InStep && response == Response::New && ComBufPointer == expectedLength)
            return accept(asked, expectedLength, ComBufPointer);
        // A response longer than asked for, a copy, or one on a doubtful line
        // counts once the line has fallen quiet behind it, and only as a candidate.
        m_answersSeen = LineState::Doubtful;
        QByteArray got;
        if (!waitForTail(profile.responseTickMs, got))
            continue;
        if (confirmation.confirms(got, response == Response::Copy, first)) {
            m_answersSeen = confirmation.lineAfter(expectedLength);
            std::memcpy(ComBuf.data(), got.constData(), size_t(got.size()));
            return accept(asked, expectedLength, qint32(got.size()));
        }
    }
    return false;
}

bool Link::accept(const CommandInMode &command, int expectedLength, qint32 length)
{
    m_ledger.accepted(command, {ComBuf.data(), qsizetype(expectedLength)});
    const qint64 at = now();
    m_accepted.removeIf([&](const Accepted &a) { return at - a.atMs >= m_timings.answerForgetMs; });
    m_accepted.append({++m_answers, at});
    m_responseLength = length;
    ComBuf[size_t(length)] = 0;
    ComBufPointer = 0;
    return true;
}

}
