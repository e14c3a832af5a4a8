#pragma once

#include "support/checktimes.h"
#include "support/linefaults.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <optional>

// The boxes shown, without the receive buffer's warnings, which a line that
// outruns the reads draws as it always has.
inline QStringList shownBoxes(const QStringList &texts)
{
    QStringList shown;
    for (const QString &t : texts) {
        if (!t.endsWith(" is out of bounds..."))
            shown << t;
    }
    return shown;
}

inline void lineFaultOutcome(const char *kind, int right, int failed, int wrong)
{
    qInfo("OUTCOME %s | %s | right %d | failed with the box %d | wrong %d", kind, QTest::currentDataTag(), right,
          failed, wrong);
}

// Back-to-back reads of four positions with the fault on the line, on a rig
// whose session is found, switched to the mode and has read its directory:
// `rig.session`, `rig.boxes`, `rig.instrument` (received(), receivedTimes()
// in this process's clock, clearLogs(), stopBabble(), setBursts()) and
// `rig.stored(mode, position)`.
template<class Rig>
void readInStep(Rig &rig, bool sat, const LineFault &fault)
{
    const sim::Mode mode = sat ? sim::Mode::Sat : sim::Mode::Tv;
    const QList<int> positions = sat ? QList<int>{5, 7, 12, 33} : QList<int>{3, 4, 10, 61};
    const QString failure = sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode";
    const bool healthy = fault.name == "healthy";

    rig.instrument->clearLogs();
    startFault(*rig.instrument, fault);
    int right = 0;
    int failed = 0;
    int wrong = 0;
    QList<qint64> toCommand;
    for (const int position : positions) {
        const qsizetype boxesBefore = rig.boxes.texts.size();
        const qsizetype sentBefore = rig.instrument->received().size();
        QElapsedTimer clock;
        clock.start();
        std::optional<QByteArray> response;
        if (sat) {
            const auto view = rig.session->readSatRecord(position);
            if (view)
                response = view->response;
        } else {
            const auto view = rig.session->readTvRecord(position);
            if (view)
                response = view->response;
        }
        const qint64 took = clock.elapsed();
        if (fault.babble) {
            rig.instrument->stopBabble();
            // Each of the five attempts gives up after 10 s without a quiet drain tick.
            if (position == positions.first())
                QVERIFY2(took >= 5 * 10000 && took < 5 * (10000 + 1500), qPrintable(QString::number(took)));
        }
        const QByteArray stored = rig.stored(mode, position);
        qInfo("READ %s | memory %02d | %s | %lld ms", QTest::currentDataTag(), position,
              !response                 ? "failed"
                  : *response == stored ? "right"
                                        : "wrong",
              took);
        const QStringList shown = shownBoxes(rig.boxes.texts.mid(boxesBefore));
        if (!response) {
            ++failed;
            QCOMPARE(shown, QStringList{failure});
        } else if (*response == stored) {
            ++right;
            QCOMPARE(shown, QStringList{});
        } else {
            ++wrong;
            qWarning("memory %02d: %lld bytes, not its own", position, qsizetype(response->size()));
        }
        if (healthy) {
            const QList<qint64> times = rig.instrument->receivedTimes().mid(sentBefore);
            if (!times.isEmpty())
                toCommand << times.first() - clock.msecsSinceReference();
        }
    }
    rig.instrument->setBursts(0, 0);
    lineFaultOutcome("reads", right, failed, wrong);
    QCOMPARE(wrong, 0);
    if (healthy) {
        // One attempt per read, each after the profile's one drain tick.
        QByteArray commands;
        for (const int position : positions)
            commands += QByteArray("MS") + QByteArray::number(position).rightJustified(2, '0') + "\r";
        QCOMPARE(rig.instrument->received(), commands);
        QCOMPARE(right, positions.size());
        checkTimes("call to command", toCommand, sat ? 50 : 1000);
    }
}
