/*
 * Serves an Engine on the master side of a pseudo-terminal from a thread of its own. Input is read
 * in onReadable(), fed to the engine, and the outputs go through the schedule to pump(), which
 * writes what is due and logs what the terminal took. Descriptors, schedule and noise are touched
 * only in the worker thread, which public calls reach through the blocking inWorker(). The engine,
 * the logs and the port name are shared between threads under one mutex, which is not recursive:
 * no path may take it twice or hold it while calling inWorker().
 */
#include "sim/simulatedinstrument.h"

#include "sim/noise.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
// At 5760 bytes per second a tick is worth about 11.5 bytes of paced output.
constexpr int TickMs = 2;
constexpr int UnplugGraceMs = 1000;

// Raw mode keeps the terminal from echoing, translating "\r" or holding input back until a line is
// complete.
bool makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B57600);
    cfsetospeed(&t, B57600);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}
}

class SimulatedInstrument::Worker : public QObject
{
public:
    explicit Worker(const Config &config)
        : engine(config)
    {}

    bool plug();
    void unplugNow();
    void applyHolder();
    void startBabble(int bytesPerSecond);
    void stopBabble() { noise.stopBabble(); }
    void setBursts(int periodMs, int bytes, const QByteArray &text);
    // Settings belong to the terminal, not to a descriptor, so our own slave descriptor shows what
    // the program set through its own.
    bool terminalSettings(termios &t) const { return slaveFd >= 0 && tcgetattr(slaveFd, &t) == 0; }
    qint64 now() const { return clock.elapsed(); }

    // Guards the five members below it; the private ones need no lock, as only the worker thread
    // uses them.
    mutable QMutex mutex;
    Engine engine;
    QByteArray received;
    QList<qint64> receivedTimes;
    QByteArray sent;
    QString portName;

private:
    void onReadable();
    void schedule(const QList<Output> &outputs, qint64 at);
    void pump();
    bool writeSome(const char *data, qsizetype count, qsizetype &written);

    QElapsedTimer clock;
    int masterFd = -1;
    // Kept open so that the master does not report a hang-up whenever the program closes its port.
    int slaveFd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    QSerialPort *holder = nullptr;
    Schedule pending;
    Noise noise;
    // A scheduled unplug waits until the program has read what was sent.
    qint64 unplugDeadline = -1;
};

bool SimulatedInstrument::Worker::plug()
{
    // Started once and kept across replugs, so times go on rising from one line to the next.
    if (!clock.isValid())
        clock.start();
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(TickMs);
        connect(timer, &QTimer::timeout, this, &Worker::pump);
    }
    // Drops the line of an earlier plug; on the first call there is nothing to close.
    unplugNow();
    int m = -1;
    int s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0)
        return false;
    char name[256] = {};
    if (ttyname_r(s, name, sizeof name) != 0 || !makeRaw(s) || !makeRaw(m)) {
        ::close(m);
        ::close(s);
        return false;
    }
    // onReadable() reads until nothing is left and writeSome() writes until the terminal is full;
    // on a blocking descriptor either would hang the worker thread.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    // Programs the tests start (Wine among them) must not keep the line alive:
    // an unplug closes the last master.
    fcntl(m, F_SETFD, FD_CLOEXEC);
    fcntl(s, F_SETFD, FD_CLOEXEC);
    masterFd = m;
    slaveFd = s;
    notifier = new QSocketNotifier(m, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Worker::onReadable);
    {
        QMutexLocker lock(&mutex);
        portName = QString::fromLocal8Bit(name);
        engine.hangUp();
    }
    // Outside the lock, because applyHolder() takes the mutex itself.
    applyHolder();
    return true;
}

// The notifier goes before the descriptors, so it never watches a closed number that a later open
// may reuse. The logs stay, so they can still be read after an unplug.
void SimulatedInstrument::Worker::unplugNow()
{
    delete holder;
    holder = nullptr;
    delete notifier;
    notifier = nullptr;
    if (masterFd >= 0)
        ::close(masterFd);
    if (slaveFd >= 0)
        ::close(slaveFd);
    masterFd = slaveFd = -1;
    pending.clear();
    noise.stop();
    unplugDeadline = -1;
    if (timer)
        timer->stop();
    QMutexLocker lock(&mutex);
    portName.clear();
}

void SimulatedInstrument::Worker::applyHolder()
{
    bool refuse;
    QString name;
    {
        // Copied out so that the port is opened without the mutex held.
        QMutexLocker lock(&mutex);
        refuse = engine.config().faults.refuseOpen;
        name = portName;
    }
    if (refuse && !holder && !name.isEmpty()) {
        // Our own open takes the port's lock file, so the program's open fails
        // as with a port that another program holds.
        holder = new QSerialPort(name, this);
        // Without a holder left behind, the next call tries the open again.
        if (!holder->open(QIODevice::ReadWrite)) {
            delete holder;
            holder = nullptr;
        }
    } else if (!refuse && holder) {
        delete holder;
        holder = nullptr;
    }
}

void SimulatedInstrument::Worker::startBabble(int bytesPerSecond)
{
    if (masterFd < 0)
        return;
    // While babble runs, Schedule::add() is told not to start its clock itself, so that is done
    // here when babble begins; a repeated call leaves the clock alone.
    if (noise.startBabble(now(), bytesPerSecond))
        pending.restartClock(now());
    timer->start();
}

void SimulatedInstrument::Worker::setBursts(int periodMs, int bytes, const QByteArray &text)
{
    // Unplugged, the period becomes 0, which means no bursts.
    noise.setBursts(now(), masterFd >= 0 ? periodMs : 0, bytes, text);
    if (noise.active())
        timer->start();
}

void SimulatedInstrument::Worker::onReadable()
{
    QByteArray input;
    char buf[4096];
    // Drains the terminal, so everything waiting reaches the engine as one piece with one arrival
    // time.
    for (;;) {
        const ssize_t n = ::read(masterFd, buf, sizeof buf);
        if (n > 0) {
            input.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The notifier would fire again and again on a line that is at its end or failing. Bytes
        // read before that are still served below.
        if (n == 0 || errno != EAGAIN)
            notifier->setEnabled(false);
        break;
    }
    if (input.isEmpty())
        return;
    const qint64 t = now();
    QList<Output> outputs;
    {
        QMutexLocker lock(&mutex);
        received.append(input);
        // One entry per byte, so 3 bytes read together add three equal times. The clock's start
        // plus t gives the time since the reference.
        receivedTimes.insert(receivedTimes.size(), input.size(), clock.msecsSinceReference() + t);
        outputs = engine.feed(input, t);
    }
    schedule(outputs, t);
}

void SimulatedInstrument::Worker::schedule(const QList<Output> &outputs, qint64 at)
{
    if (outputs.isEmpty())
        return;
    pending.add(outputs, at, noise.babbling());
    // Sends what is already due without waiting for a tick; the mutex must be free here, as pump()
    // locks it.
    pump();
    if (!pending.isEmpty() || noise.active())
        timer->start();
}

// Writes until all is taken or the terminal accepts no more. `written` counts what went out in
// either case, and the schedule resumes from there.
bool SimulatedInstrument::Worker::writeSome(const char *data, qsizetype count, qsizetype &written)
{
    written = 0;
    while (written < count) {
        const ssize_t n = ::write(masterFd, data + written, size_t(count - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

void SimulatedInstrument::Worker::pump()
{
    if (masterFd < 0)
        return;
    const qint64 t = now();
    if (unplugDeadline >= 0) {
        // Bytes the program has yet to read. Nothing more is sent while the deadline is set; with
        // none unread, or at the deadline, the line is closed.
        int unread = 0;
        if (ioctl(slaveFd, FIONREAD, &unread) != 0 || unread == 0 || t >= unplugDeadline)
            unplugNow();
        return;
    }
    // Copied out, since `send` locks the mutex again for each piece it logs.
    bool paced;
    {
        QMutexLocker lock(&mutex);
        paced = engine.config().paced;
    }
    const auto send = [this](const char *data, qsizetype count) {
        qsizetype written = 0;
        writeSome(data, count, written);
        QMutexLocker lock(&mutex);
        sent.append(data, written);
        return written;
    };
    if (pending.pump(t, paced, send)) {
        noise.stopBabble();
        unplugDeadline = t + UnplugGraceMs;
        return;
    }
    noise.pump(t, send);
    // An idle line needs no ticks; new input, babble or bursts start the timer again.
    if (pending.isEmpty() && !noise.active())
        timer->stop();
}

// Blocks until the first plug is done. A failure shows only as an empty portName().
SimulatedInstrument::SimulatedInstrument(const Config &config)
    : m_worker(new Worker(config))
{
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("siminstrument"));
    m_thread.start();
    inWorker([w = m_worker] { w->plug(); });
}

// The notifier and timer must be handled in their own thread, so the unplug runs there first; the
// worker is deleted only once that thread has ended.
SimulatedInstrument::~SimulatedInstrument()
{
    inWorker([w = m_worker] { w->unplugNow(); });
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

// Returns after f has run, so f may capture the caller's locals by reference. From the worker
// thread itself a blocking queued call would wait for itself, so f runs directly.
void SimulatedInstrument::inWorker(const std::function<void()> &f) const
{
    if (QThread::currentThread() == &m_thread)
        f();
    else
        QMetaObject::invokeMethod(m_worker, f, Qt::BlockingQueuedConnection);
}

QString SimulatedInstrument::portName() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->portName;
}

bool SimulatedInstrument::isPlugged() const
{
    return !portName().isEmpty();
}

bool SimulatedInstrument::readTerminalSettings(termios &settings) const
{
    bool ok = false;
    inWorker([w = m_worker, &settings, &ok] { ok = w->terminalSettings(settings); });
    return ok;
}

Config SimulatedInstrument::config() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->engine.config();
}

void SimulatedInstrument::setConfig(const Config &config)
{
    {
        QMutexLocker lock(&m_worker->mutex);
        m_worker->engine.setConfig(config);
    }
    // The lock ends before this, or applyHolder() would wait for it in the worker while this
    // thread waits for the worker.
    inWorker([w = m_worker] { w->applyHolder(); });
}

Faults SimulatedInstrument::faults() const
{
    return config().faults;
}

void SimulatedInstrument::setFaults(const Faults &faults)
{
    Config c = config();
    c.faults = faults;
    setConfig(c);
}

// f runs in the caller's thread under the mutex, so it must not call back into this object's
// functions, for example config().
void SimulatedInstrument::withEngine(const std::function<void(Engine &)> &f)
{
    QMutexLocker lock(&m_worker->mutex);
    f(m_worker->engine);
}

QByteArray SimulatedInstrument::received() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->received;
}

// Locked separately from received(), so bytes may arrive between the two calls and the lengths
// then differ.
QList<qint64> SimulatedInstrument::receivedTimes() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->receivedTimes;
}

QByteArray SimulatedInstrument::sent() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->sent;
}

void SimulatedInstrument::clearLogs()
{
    // One lock for all three keeps each received byte paired with its time.
    QMutexLocker lock(&m_worker->mutex);
    m_worker->received.clear();
    m_worker->receivedTimes.clear();
    m_worker->sent.clear();
}

void SimulatedInstrument::unplug()
{
    inWorker([w = m_worker] { w->unplugNow(); });
}

bool SimulatedInstrument::replug()
{
    bool ok = false;
    inWorker([w = m_worker, &ok] { ok = w->plug(); });
    return ok;
}

void SimulatedInstrument::startBabble(int bytesPerSecond)
{
    inWorker([w = m_worker, bytesPerSecond] { w->startBabble(bytesPerSecond); });
}

void SimulatedInstrument::stopBabble()
{
    inWorker([w = m_worker] { w->stopBabble(); });
}

void SimulatedInstrument::setBursts(int periodMs, int bytes, const QByteArray &text)
{
    inWorker([w = m_worker, periodMs, bytes, text] { w->setBursts(periodMs, bytes, text); });
}

}
