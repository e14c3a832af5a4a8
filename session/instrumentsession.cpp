#include "session/instrumentsession.h"

#include "protocol/directory.h"
#include "serial/qtserialport.h"

#include <QScopedValueRollback>

namespace session {

InstrumentSession::InstrumentSession(const serial::Timings &timings, serial::PortTable ports,
                                     serial::MessageSink &sink, QObject *parent)
    : InstrumentSession(timings, std::make_unique<serial::QtSerialPort>(std::move(ports)), sink, parent)
{
}

InstrumentSession::InstrumentSession(const serial::Timings &timings, std::unique_ptr<serial::Port> port,
                                     serial::MessageSink &sink, QObject *parent)
    : QObject(parent)
    , m_sink(sink)
    , m_link(timings, std::move(port), sink)
{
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

void InstrumentSession::settleAfterSearch()
{
    m_link.Delay(timings().settleMs);
    m_link.discardInput();
}

void InstrumentSession::switchToSat(const SwitchSteps &steps)
{
    QScopedValueRollback busy(m_busy, Busy::Switching);
    m_mode = Mode::Sat;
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
    m_link.Delay(timings().settleMs);
    m_link.discardInput();
}

void InstrumentSession::switchToTv(const SwitchSteps &steps)
{
    QScopedValueRollback busy(m_busy, Busy::Switching);
    m_mode = Mode::Tv;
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
    m_link.Delay(timings().settleMs);
    m_link.discardInput();
}

const serial::TimingProfile &InstrumentSession::profile() const
{
    return m_mode == Mode::Sat ? timings().sat : timings().tv;
}

bool InstrumentSession::exchange(const serial::TimingProfile &profile, const QByteArray &command,
                                 int expectedLength)
{
    m_link.discardInput();
    if (m_link.exchange(profile, command, expectedLength))
        return true;
    // A cancelled read is the canceller's to report.
    if (m_listLoaded && !m_link.cancelled())
        m_sink.message(QString::fromLatin1(profile.failureMessage));
    // What arrived while the box was open is dropped.
    m_link.discardInput();
    return false;
}

std::optional<QList<int>> InstrumentSession::readDirectory(bool *exchangeFailed)
{
    QScopedValueRollback busy(m_busy, Busy::Reading);
    // Only the TV read, also the one before any mode is chosen, forgets the
    // list first, so that its failed exchange shows no box before the window's.
    if (m_mode != Mode::Sat)
        m_listLoaded = false;
    const bool exchanged = exchange(profile(), protocol::DirectoryCommand, protocol::DirectoryLength);
    if (exchangeFailed)
        *exchangeFailed = !exchanged;
    if (!exchanged)
        return std::nullopt;
    std::optional<QList<int>> occupied = protocol::parseDirectory(m_link.response());
    if (occupied)
        m_listLoaded = true;
    return occupied;
}

std::optional<QByteArray> InstrumentSession::fetchRecord(int memoryNumber)
{
    if (!exchange(profile(), protocol::recordCommand(memoryNumber), protocol::RecordLength))
        return std::nullopt;
    return m_link.response().toByteArray();
}

std::optional<SatView> satView(int memoryNumber, const QByteArray &response, const QDateTime &downloaded)
{
    const std::optional<protocol::SatRecord> record = protocol::decodeSatRecord(response);
    if (!record)
        return std::nullopt;
    return SatView{memoryNumber, *record, protocol::satCaption(memoryNumber, *record),
                   protocol::satReadouts(*record), protocol::markerPosition(*record), response, downloaded};
}

std::optional<TvView> tvView(int memoryNumber, const QByteArray &response, const QDateTime &downloaded)
{
    const std::optional<protocol::TvRecord> record = protocol::decodeTvRecord(response);
    if (!record)
        return std::nullopt;
    return TvView{memoryNumber, *record, protocol::tvCaption(memoryNumber, *record), response, downloaded};
}

std::optional<SatView> InstrumentSession::readSatRecord(int memoryNumber)
{
    QScopedValueRollback busy(m_busy, Busy::Reading);
    const std::optional<QByteArray> response = fetchRecord(memoryNumber);
    if (!response)
        return std::nullopt;
    std::optional<SatView> view = satView(memoryNumber, *response, QDateTime::currentDateTime());
    // A response that does not decode is a failed read, as a missing one is;
    // it may have been pieced together from two answers.
    if (!view) {
        m_link.distrustLastAnswer();
        m_sink.message(QString::fromLatin1(timings().sat.failureMessage));
    }
    return view;
}

std::optional<TvView> InstrumentSession::readTvRecord(int memoryNumber)
{
    QScopedValueRollback busy(m_busy, Busy::Reading);
    const std::optional<QByteArray> response = fetchRecord(memoryNumber);
    if (!response)
        return std::nullopt;
    std::optional<TvView> view = tvView(memoryNumber, *response, QDateTime::currentDateTime());
    if (!view) {
        m_link.distrustLastAnswer();
        m_sink.message(QString::fromLatin1(timings().tv.failureMessage));
    }
    return view;
}

}
