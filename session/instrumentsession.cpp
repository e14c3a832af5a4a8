#include "session/instrumentsession.h"

#include "protocol/directory.h"
#include "serial/systemport.h"

#include <QScopedValueRollback>

namespace session {

InstrumentSession::InstrumentSession(const serial::Timings &timings, serial::PortTable ports, base::MessageSink &sink,
                                     QObject *parent)
    : InstrumentSession(timings, serial::makeSystemPort(std::move(ports)), sink, parent)
{}

InstrumentSession::InstrumentSession(const serial::Timings &timings, std::unique_ptr<serial::Port> port,
                                     base::MessageSink &sink, QObject *parent)
    : QObject(parent)
    , m_sink(sink)
    , m_link(timings, std::move(port), sink)
{
    connect(&m_link, &serial::Link::answersInDoubt, this, &InstrumentSession::answersInDoubt);
}

InstrumentSession::InstrumentSession(const serial::Timings &timings, std::unique_ptr<serial::Port> port,
                                     base::MessageSink &sink, serial::Pacer &pacer, QObject *parent)
    : QObject(parent)
    , m_sink(sink)
    , m_link(timings, std::move(port), sink, pacer)
{
    connect(&m_link, &serial::Link::answersInDoubt, this, &InstrumentSession::answersInDoubt);
}

InstrumentSession::~InstrumentSession() = default;

void InstrumentSession::shutDown()
{
    if (!m_link.portOpen())
        return;
    m_link.Delay(timings().closeMs);
    m_link.closePort();
}

serial::Link::SearchResult InstrumentSession::findInstrument(const std::function<void(int)> &onPort)
{
    QScopedValueRollback busy(m_busy, Busy::Searching);
    return m_link.findInstrument(onPort);
}

void InstrumentSession::settle()
{
    m_link.Delay(timings().settleMs);
    m_link.discardInput();
}

void InstrumentSession::settleAfterSearch()
{
    settle();
}

void InstrumentSession::switchToSat(const SwitchSteps &steps)
{
    QScopedValueRollback busy(m_busy, Busy::Switching);
    m_mode = protocol::Mode::Sat;
    m_link.discardInput();
    m_link.SendBytes("rS\r", 3);
    m_link.Delay(timings().satSwitchMs);
    steps.emptySatTrace();
    // Only this switch looks for a port first: without one it ends with a
    // single box, where the TV switch writes on and shows one for every write.
    const bool open = m_link.portOpen();
    if (open)
        m_link.SendBytes("\r", 1);
    steps.afterClosingWrites(open);
    settle();
}

void InstrumentSession::switchToTv(const SwitchSteps &steps)
{
    QScopedValueRollback busy(m_busy, Busy::Switching);
    m_mode = protocol::Mode::Tv;
    m_link.discardInput();
    m_link.SendBytes("rT\r", 3);
    // Two waits, not one of twice the length: a wait nested in the first cuts
    // only the first short.
    m_link.Delay(timings().tvSwitchMs);
    m_link.Delay(timings().tvSwitchMs);
    steps.emptySatTrace();
    m_link.SendBytes("\r", 1);
    m_link.SendBytes("PW0\r", 4);
    steps.afterClosingWrites(m_link.portOpen());
    settle();
}

const serial::TimingProfile &InstrumentSession::profile() const
{
    return m_mode == protocol::Mode::Sat ? timings().sat : timings().tv;
}

ReadResult<QByteArray> InstrumentSession::exchange(const serial::TimingProfile &profile, const QByteArray &command,
                                                   int expectedLength)
{
    m_link.discardInput();
    if (m_link.exchange(profile, command, expectedLength))
        return {m_link.response().toByteArray()};
    const bool cancelled = m_link.cancelled();
    // A cancelled read is the canceller's to report.
    if (m_listLoaded && !cancelled)
        m_sink.message(QString::fromLatin1(profile.failureMessage));
    // What arrived while the box was open is dropped.
    m_link.discardInput();
    return ReadResult<QByteArray>::failed(cancelled ? Failure::Cancelled : Failure::Exchange);
}

ReadResult<QList<int>> InstrumentSession::readDirectory(const DirectorySteps &steps)
{
    // The meter may be in either mode before one is chosen, and the records
    // listed would be decoded in a mode it was never switched to.
    if (!m_mode)
        return ReadResult<QList<int>>::failed(Failure::ModeNotChosen);
    QScopedValueRollback busy(m_busy, Busy::Reading);
    // Only the TV read forgets the list first, so that its failed exchange
    // shows no box before the window's.
    if (m_mode == protocol::Mode::Tv)
        m_listLoaded = false;
    if (steps.beforeExchange)
        steps.beforeExchange();
    const ReadResult<QByteArray> response = exchange(profile(), protocol::DirectoryCommand, protocol::DirectoryLength);
    if (!response)
        return ReadResult<QList<int>>::failed(response.failure);
    protocol::DirectoryEntries entries = protocol::readDirectoryEntries(*response);
    if (steps.listed) {
        for (int position : std::as_const(entries.occupied))
            steps.listed(position);
    }
    if (!entries.complete)
        return ReadResult<QList<int>>::failed(Failure::Undecodable);
    m_listLoaded = true;
    return {std::move(entries.occupied)};
}

template<class View>
ReadResult<View> InstrumentSession::readRecord(protocol::Mode mode, int memoryNumber,
                                               std::optional<View> (*view)(int, const QByteArray &, const QDateTime &))
{
    if (m_mode != mode)
        return ReadResult<View>::failed(Failure::ModeNotChosen);
    QScopedValueRollback busy(m_busy, Busy::Reading);
    const ReadResult<QByteArray> response
        = exchange(profile(), protocol::recordCommand(memoryNumber), protocol::RecordLength);
    if (!response)
        return ReadResult<View>::failed(response.failure);
    // A record is its own bytes; noise behind them has made the line doubtful.
    // As much as an answer behind them, though, means two answers came as one,
    // and which of them is this position's cannot be told.
    const bool twoAnswers = response->size() - protocol::RecordLength >= serial::AnswerLedger::MinAnswerBytes;
    std::optional<View> shown;
    if (!twoAnswers)
        shown = view(memoryNumber, response->first(protocol::RecordLength), m_link.pacer().dateTime());
    // A response that does not decode, or is a record of the other mode, is a
    // failed read, as a missing one is; it may have been another command's
    // answer or pieced together from two.
    if (!shown || !protocol::ofItsMode(*shown)) {
        m_link.distrustLastAnswer();
        m_sink.message(QString::fromLatin1(profile().failureMessage));
        return ReadResult<View>::failed(Failure::Undecodable);
    }
    return {std::move(shown), Failure::Exchange, m_link.lastAnswer()};
}

ReadResult<protocol::SatView> InstrumentSession::readSatRecord(int memoryNumber)
{
    return readRecord(protocol::Mode::Sat, memoryNumber, &protocol::satView);
}

ReadResult<protocol::TvView> InstrumentSession::readTvRecord(int memoryNumber)
{
    return readRecord(protocol::Mode::Tv, memoryNumber, &protocol::tvView);
}

}
