#pragma once

#include "sim/engine.h"
#include "sim/schedule.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

struct termios;

namespace sim {

// A simulated instrument on the master side of a pseudo-terminal: the program
// opens portName() like any serial port. The engine runs in a thread of its
// own; every public function may be called from any other thread.
class SimulatedInstrument
{
public:
    static constexpr int LineBytesPerSecond = Schedule::LineBytesPerSecond;

    explicit SimulatedInstrument(const Config &config = {});
    ~SimulatedInstrument();
    SimulatedInstrument(const SimulatedInstrument &) = delete;
    SimulatedInstrument &operator=(const SimulatedInstrument &) = delete;

    // The slave device path; empty while unplugged.
    QString portName() const;
    bool isPlugged() const;
    // The terminal settings of the slave side, as the program set them; false
    // while unplugged.
    bool readTerminalSettings(termios &settings) const;

    Config config() const;
    // The engine's memory contents and state stay as they are.
    void setConfig(const Config &config);
    Faults faults() const;
    void setFaults(const Faults &faults);
    // Runs f on the engine while it is not serving input, e.g. to set records.
    void withEngine(const std::function<void(Engine &)> &f);

    // Everything the program wrote, and everything written to it.
    QByteArray received() const;
    // When each byte of received() arrived, in QElapsedTimer::msecsSinceReference() terms.
    QList<qint64> receivedTimes() const;
    QByteArray sent() const;
    void clearLogs();

    // Closes the master side at once, also in the middle of a response.
    void unplug();
    // A fresh pseudo-terminal with a new slave path; false if none could be had.
    bool replug();

    // Continuous output at the full line rate, whatever the program does; a
    // faster rate stands for a device that outruns the line's 57600 baud.
    void startBabble(int bytesPerSecond = LineBytesPerSecond);
    void stopBabble();
    // A burst of this many bytes every periodMs, written at once in between
    // whatever else goes out; a period of 0 stops them. The bytes run on
    // through the babble's text, or repeat `text` from its start.
    void setBursts(int periodMs, int bytes, const QByteArray &text = {});

    class Worker;

private:
    void inWorker(const std::function<void()> &f) const;

    QThread m_thread;
    Worker *m_worker;
};

}
