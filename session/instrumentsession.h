#pragma once

#include "base/messagesink.h"
#include "protocol/views.h"
#include "serial/link.h"
#include "serial/porttable.h"
#include "serial/timing.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace session {

// Why a read gave nothing: the exchange failed, the answer did not decode (or
// was a record of the other mode), the read was cancelled, or the instrument
// was never switched to the read's mode, so nothing was sent.
enum class Failure { Exchange, Undecodable, Cancelled, ModeNotChosen };

// What a read gave: its value, or why there is none.
template<class T>
struct ReadResult
{
    std::optional<T> value;
    // Meaningless while there is a value.
    Failure failure = Failure::Exchange;
    // The number of the link's answer that a record read took its value from
    // (serial::Link::lastAnswer); 0 for any other read.
    quint64 answer = 0;

    static ReadResult failed(Failure why) { return {std::nullopt, why}; }
    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    const T *operator->() const { return &*value; }
};

// The steps of a mode switch that belong to the windows, at the points of the
// switch where they happen.
struct SwitchSteps
{
    // After the wait for the instrument to change over.
    std::function<void()> emptySatTrace;
    // After the closing writes, before the last short wait; told whether a
    // port is open.
    std::function<void(bool portOpen)> afterClosingWrites;
};

// The steps of a directory read that belong to the windows.
struct DirectorySteps
{
    // Before anything is sent, once a TV read has forgotten the list.
    std::function<void()> beforeExchange;
    // Each occupied position in ascending order, as its entry is read; an
    // answer that does not decode has given those before its bad entry.
    std::function<void(int position)> listed;
};

// The conversation with the instrument: the port search, the mode switches,
// the directory read and the record reads, each in the instrument's order of
// commands and waits. The session owns the link and with it the port, the
// mode and whether a directory has been read. Results come back as values;
// the boxes of a failed exchange and of a record that does not decode go to
// the sink, everything else on screen is the windows' business. Each call
// waits with the event loop running, so other handlers run inside it; the
// windows start no read while busy() is Reading or Searching (HACKING.md,
// "Waits and what runs inside them").
class InstrumentSession : public QObject
{
    Q_OBJECT
public:
    enum class Busy { Idle, Searching, Switching, Reading };

    // On the serial ports that the table names.
    InstrumentSession(const serial::Timings &timings, serial::PortTable ports, base::MessageSink &sink,
                      QObject *parent = nullptr);
    // On a port of the caller's.
    InstrumentSession(const serial::Timings &timings, std::unique_ptr<serial::Port> port, base::MessageSink &sink,
                      QObject *parent = nullptr);
    // On a port and a pacer of the caller's; the pacer outlives the session.
    InstrumentSession(const serial::Timings &timings, std::unique_ptr<serial::Port> port, base::MessageSink &sink,
                      serial::Pacer &pacer, QObject *parent = nullptr);
    ~InstrumentSession() override;

    const serial::Timings &timings() const { return m_link.timings(); }
    serial::Link &link() { return m_link; }
    const serial::Link &link() const { return m_link; }
    // The line's clock, which the session's callers take their time from too.
    const serial::Clock &clock() const { return m_link.pacer(); }

    // None until a mode has been chosen.
    std::optional<protocol::Mode> mode() const { return m_mode; }
    // True once a memory directory has been read; a failed read then shows its box.
    bool listLoaded() const { return m_listLoaded; }
    Busy busy() const { return m_busy; }
    bool portOpen() const { return m_link.portOpen(); }
    // True while a paced wait runs, at any depth.
    bool waiting() const { return m_link.waiting(); }

    // Closes the port at once.
    void closePort() { m_link.closePort(); }
    // Before the program ends: a short wait for the line, then the port closed.
    void shutDown();

    // Walks the port numbers; onPort is told each number before it is tried.
    serial::Link::SearchResult findInstrument(const std::function<void(int)> &onPort);
    // After a repeated search with a mode chosen: the wait before the directory is read again.
    void settleAfterSearch();

    void switchToSat(const SwitchSteps &steps);
    void switchToTv(const SwitchSteps &steps);

    // The occupied positions in the current mode. A failed exchange has shown
    // its box when a list was loaded; an answer that does not decode shows
    // none. Before a mode is chosen nothing is sent and no step runs.
    ReadResult<QList<int>> readDirectory(const DirectorySteps &steps = {});

    // The record at a memory position, only in its own mode; a failed read has
    // shown its message. A record of the other mode fails as one that does not
    // decode; in another mode nothing is sent.
    ReadResult<protocol::SatView> readSatRecord(int memoryNumber);
    ReadResult<protocol::TvView> readTvRecord(int memoryNumber);
    // Ends the read under way within a tick, without its failure box; the
    // read then fails as Cancelled.
    void cancelRead() { m_link.cancelExchange(); }

signals:
    // The records read from the answers numbered first to last may be
    // another position's: an answer came that no command had asked for.
    void answersInDoubt(quint64 first, quint64 last);

private:
    // The exchange with its failure steps; the response as received.
    ReadResult<QByteArray> exchange(const serial::TimingProfile &profile, const QByteArray &command,
                                    int expectedLength);
    const serial::TimingProfile &profile() const;
    // The short wait for the line, then what came meanwhile dropped.
    void settle();
    template<class View>
    ReadResult<View> readRecord(protocol::Mode mode, int memoryNumber,
                                std::optional<View> (*view)(int, const QByteArray &, const QDateTime &));

    base::MessageSink &m_sink;
    serial::Link m_link;
    std::optional<protocol::Mode> m_mode;
    bool m_listLoaded = false;
    Busy m_busy = Busy::Idle;
};

}
