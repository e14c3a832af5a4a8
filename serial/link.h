#pragma once

#include "base/messagesink.h"
#include "serial/answerledger.h"
#include "serial/pacer.h"
#include "serial/port.h"
#include "serial/timing.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace serial {

// The line to the instrument. A Link owns the port, the receive accumulator
// that the 20 ms tick feeds, the paced wait and the command exchange; callers
// write, wait, exchange and discard what was received, but never touch the
// buffer. Every wait runs the event loop, so other handlers, ticks and boxes
// run inside it; HACKING.md ("Waits and what runs inside them") says which may
// and what each refuses. One exchange runs at a time.
class Link : public QObject
{
    Q_OBJECT
public:
    static constexpr int ComBufSize = 10000;
    static constexpr int TickReadLimit = 10000;
    static constexpr int WarnAbove = 5000;
    static constexpr int WrapAt = 8500;

    enum class SearchResult { Found, NotFound, NoPort };
    // In step: no answer is owed and nothing doubtful was seen, so an answer
    // that comes is the command's own. Doubtful: it may be another's.
    enum class LineState { InStep, Doubtful };

    // The link owns the port; its boxes and warnings go to the sink. It
    // waits, ticks and tells the time on the pacer, which outlives it.
    Link(const Timings &timings, std::unique_ptr<Port> port, base::MessageSink &sink, Pacer &pacer,
         QObject *parent = nullptr);
    // On a real pacer of its own.
    Link(const Timings &timings, std::unique_ptr<Port> port, base::MessageSink &sink, QObject *parent = nullptr);
    ~Link() override;

    const Timings &timings() const { return m_timings; }
    Pacer &pacer() const { return m_pacer; }

    Port &port() { return *m_port; }
    bool portOpen() const { return m_port->isOpen(); }
    void closePort();

    // Walks the port numbers; onPort is told each number before it is tried.
    SearchResult findInstrument(const std::function<void(int)> &onPort);

    // The receive tick: appends what the port holds to what was received.
    void Timer1Timer();
    // True after a search that found the instrument, until the next search starts.
    bool receiving() const { return m_pacer.ticking(); }
    // Drops what was received so far.
    void discardInput() { ComBufPointer = 0; }
    // What was received since it was last discarded; valid until the event loop runs again.
    QByteArrayView received() const { return {ComBuf.data(), qsizetype(ComBufPointer)}; }

    bool SendBytes(const char *data, int count);
    bool SendString(const char *text);
    void Delay(int ms);
    // True while a paced wait runs, at any depth.
    bool waiting() const { return m_pacer.waiting(); }

    // Drain, command, echo, "\r", response; up to five attempts. On success
    // response() holds the answer, and nothing received is left over.
    //
    // While the line is in step (no answer owed, nothing doubtful seen) an
    // attempt is exactly that. Otherwise the line is doubtful, and an attempt
    // also waits for Timings::lateAnswerQuietMs of quiet before its command,
    // takes only the command's own echo as the echo, and counts a response as
    // whole once Timings::responseTailQuietMs pass without more input; such a
    // response is accepted only once the next attempt has given the same
    // bytes (and one more attempt for each further answer owed to another
    // command), since the meter's memory does not change between two reads.
    // With five or more answers owed to one other command no response can be
    // confirmed in five attempts; they fail, and drain the line meanwhile.
    // A response longer than asked for makes the line doubtful as well, and
    // keeps it so after it has been confirmed.
    //
    // An answer with the bytes last accepted for another command of the same
    // kind is a copy of that one (a meter one answer behind, or one that
    // repeats itself, sends it): it is never accepted in step, needs one more
    // agreeing attempt than another answer, and none at all once another
    // answer has come during the exchange. An answer that comes while none is
    // owed is a stray: the real answer behind a stand-in taken before, maybe.
    // It makes the line doubtful and puts every answer accepted from
    // Timings::answerForgetMs before it on in doubt (answersInDoubt); one that
    // came on its own, not behind a response, also drops the response waiting
    // for its confirmation. The doubt ends only with an exchange whose first
    // answer was confirmed as it came, with nothing behind it, once nothing is
    // owed: an exchange whose first answer was not its own leaves the next one
    // to be confirmed as well.
    bool exchange(const TimingProfile &profile, const QByteArray &command, int expectedLength);
    // Ends the exchange under way within its current tick, without further
    // attempts; it then returns false and cancelled() is true until the next one.
    void cancelExchange();
    bool cancelled() const { return m_cancelled; }
    // The last answer was not what the command asks for, so it may have been
    // another command's: the line is doubtful until an answer is confirmed.
    void distrustLastAnswer() { m_answersSeen = LineState::Doubtful; }
    // Doubtful while the next exchange would take the doubtful line's checks.
    LineState lineState() const;
    // The received bytes of the last successful exchange; a zero byte follows
    // them. Valid until the event loop runs again.
    QByteArrayView response() const { return {ComBuf.data(), qsizetype(m_responseLength)}; }
    // The number of the answer the last successful exchange accepted; they count up from 1.
    quint64 lastAnswer() const { return m_answers; }

signals:
    // The answers numbered first to last, all those accepted from
    // Timings::answerForgetMs before a stray answer on, may not be their
    // commands' own. Emitted from the event loop, after the tick that saw it.
    void answersInDoubt(quint64 first, quint64 last);

private:
    void warn(const char *text);
    // What the response wait took: nothing whole, a new answer, or a copy of another command's.
    enum class Response { None, New, Copy };

    // The stages of an attempt, in their order.
    bool drain(int tickMs, int quietMs);
    bool sendCommand(const TimingProfile &profile, const QByteArray &command, LineState state);
    void sendTerminator(const CommandInMode &command, int expectedLength);
    Response awaitResponse(const TimingProfile &profile, const CommandInMode &command, int expectedLength);
    bool waitForTail(int tickMs, QByteArray &response);
    bool accept(const CommandInMode &command, int expectedLength, qint32 length);

    bool waitFor(int target, int tickMs, int stallLimit);
    bool waitForEcho(const QByteArray &command, int tickMs, int stallLimit);
    void strayAnswer(qint64 fromMs);
    void collect();
    qint64 now() const { return m_pacer.now(); }

    std::array<char, ComBufSize> ComBuf{};
    qint32 ComBufPointer = 0;

    std::unique_ptr<Pacer> m_ownPacer;
    Pacer &m_pacer;
    Timings m_timings;
    std::unique_ptr<Port> m_port;
    base::MessageSink &m_sink;
    std::array<char, TickReadLimit> m_scratch{};
    bool m_warningOpen = false;
    int m_responseLength = 0;
    bool m_exchanging = false;
    bool m_cancelled = false;
    AnswerLedger m_ledger;
    // What the answers seen say of the line, the answers owed aside: doubtful
    // when one may not have been its own command's, as it did not decode, ran
    // long, or waits for a second reading to confirm it.
    LineState m_answersSeen = LineState::InStep;
    quint64 m_answers = 0;
    // The answers accepted within the forget time, with when each was.
    struct Accepted
    {
        quint64 number;
        qint64 atMs;
    };
    QList<Accepted> m_accepted;
};

}
