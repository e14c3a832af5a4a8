#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QTest>

#include <algorithm>
#include <ctime>

// Timers never fire early, and a busy machine makes them late: every time
// must reach its figure, and the earliest of them must lie close to it.
inline void checkTimes(const char *what, const QList<qint64> &times, int expectedMs)
{
    QString seen;
    for (qint64 t : times)
        seen += QString::number(t) + u' ';
    const QByteArray message
        = QByteArray(what) + ": " + seen.toLatin1() + "ms, expected " + QByteArray::number(expectedMs);
    QVERIFY2(!times.isEmpty(), message.constData());
    const qint64 earliest = *std::min_element(times.cbegin(), times.cend());
    QVERIFY2(earliest >= expectedMs - 5 && earliest <= expectedMs + 40, message.constData());
}

// The processor time this process spends while the event loop runs for `ms`.
inline double processorMsWhileWaiting(int ms)
{
    const std::clock_t before = std::clock();
    QTest::qWait(ms);
    return double(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC;
}

// When each of the pieces the instrument received began to arrive, in ms
// after `since` (a QElapsedTimer's msecsSinceReference()); empty unless the
// instrument received exactly these pieces in this order.
template<class Instrument>
QList<qint64> arrivalTimes(const Instrument &instrument, const QByteArrayList &pieces, qint64 since)
{
    const QByteArray received = instrument.received();
    const QList<qint64> times = instrument.receivedTimes();
    if (received != pieces.join() || times.size() != received.size())
        return {};
    QList<qint64> result;
    qsizetype at = 0;
    for (const QByteArray &piece : pieces) {
        result << times[at] - since;
        at += piece.size();
    }
    return result;
}
