#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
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

// Times seen on a real line against the same times on virtual time, one for
// one: each real time within the tolerance above of its virtual one.
inline void checkAgreement(const char *what, const QList<qint64> &realTimes, const QList<qint64> &virtualTimes,
                           qint64 earlyMs = 5, qint64 lateMs = 40)
{
    QString seen;
    for (qsizetype i = 0; i < realTimes.size(); ++i)
        seen += QString::number(realTimes[i]) + u'/' + QString::number(virtualTimes.value(i, -1)) + u' ';
    const QByteArray message = QByteArray(what) + " (real/virtual ms): " + seen.toLatin1();
    QVERIFY2(realTimes.size() == virtualTimes.size(), message.constData());
    for (qsizetype i = 0; i < realTimes.size(); ++i)
        QVERIFY2(realTimes[i] >= virtualTimes[i] - earlyMs && realTimes[i] <= virtualTimes[i] + lateMs,
                 message.constData());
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

// Bytes with the time of each as "MS05@50 \r@100": each run of bytes sent at
// one time, and when, in ms after `since`.
inline QString timeline(const QByteArray &bytes, const QList<qint64> &times, qint64 since = 0)
{
    QStringList pieces;
    for (qsizetype i = 0; i < bytes.size();) {
        qsizetype end = i;
        while (end < bytes.size() && times[end] == times[i])
            ++end;
        pieces << QString::fromLatin1(bytes.mid(i, end - i)).replace(u'\r', QStringLiteral("\\r")) + u'@'
                + QString::number(times[i] - since);
        i = end;
    }
    return pieces.join(u' ');
}
