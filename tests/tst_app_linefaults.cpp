#include "protocol/directory.h"
#include "support/apptest.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

// What the user sees when the serial line misbehaves.
class TestAppLineFaults : public QObject
{
    Q_OBJECT

    static qint64 residentKiB()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    static const QStringList &accumulatorWarnings()
    {
        static const QStringList w{"ERROR, Stat.cbInQue is out of bounds...", "ERROR, BytesRead is out of bounds...",
                                   "ERROR, ComBufPointer is out of bounds..."};
        return w;
    }

private slots:
    void babblingLine()
    {
        // The drain's bound shortened from its 10 s, so that five of them pass quickly.
        serial::Timings timings = shortSwitchTimings();
        timings.drainLimitMs = 2000;
        AppRig rig(timings, AppRig::shortSwitch());
        windows::TForm1 &f = *rig.form1;
        rig.chooseSat();
        QVERIFY(f.instrument().listLoaded());
        rig.boxes.texts.clear();
        // Each box stays open for half a second, as a user takes time to read it.
        int boxesOpen = 0;
        int mostOpen = 0;
        rig.boxes.onMessage = [&](const QString &) {
            mostOpen = std::max(mostOpen, ++boxesOpen);
            QEventLoop loop;
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
            --boxesOpen;
        };
        [[maybe_unused]] const qint64 memoryBefore = residentKiB();
        rig.instrument->startBabble();

        // Idle: the count passes 5000 about once a second and wraps at 8500.
        QTest::qWait(4000);
        QVERIFY(rig.boxes.texts.size() >= 2);
        QVERIFY2(rig.boxes.texts.size() <= 8, qPrintable(QString::number(rig.boxes.texts.size())));
        QCOMPARE(mostOpen, 1);
        QVERIFY(f.instrument().link().received().size() < serial::Link::WrapAt);
        for (const QString &t : std::as_const(rig.boxes.texts))
            QVERIFY(accumulatorWarnings().contains(t));

        // A record read never gets past its drain: five bounded drains, then the failure.
        rig.boxes.texts.clear();
        rig.instrument->clearLogs();
        QElapsedTimer clock;
        clock.start();
        child<QComboBox>(&f, "ComboBox1")->setCurrentIndex(1);
        f.ComboBox1Change();
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 5 * 2000 && took < 5 * 2000 + 8000, qPrintable(QString::number(took)));
        QVERIFY(!rig.instrument->received().contains("MS"));
        QCOMPARE(rig.boxes.texts, QStringList{"ERROR Reading SAT-mode."});
        QCOMPARE(f.status(), QString());
        QVERIFY(f.isEnabled());
        rig.instrument->stopBabble();
        [[maybe_unused]] const qint64 memoryAfter = residentKiB();
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed memory in quarantine, so only a plain
        // build can tell whether memory stayed flat.
        QVERIFY2(memoryAfter - memoryBefore < 20 * 1024,
                 qPrintable(QString("%1 -> %2 KiB").arg(memoryBefore).arg(memoryAfter)));
#endif
    }

    // A warning box holds up the receive tick while the line goes on
    // babbling faster than ticks could empty it: what the program buffers
    // stays bounded, and once the box is closed the line works again.
    void warningHeldOpenWhileTheLineBabbles()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.chooseSat();
        QVERIFY(f.instrument().listLoaded());
        rig.boxes.texts.clear();
        qint64 memoryBefore = -1;
        qint64 memoryInBox = -1;
        qint64 mostWaiting = 0;
        rig.boxes.onMessage = [&](const QString &) {
            if (memoryBefore >= 0)
                return;
            memoryBefore = residentKiB();
            QEventLoop loop;
            QTimer sample;
            QObject::connect(&sample, &QTimer::timeout, [&] {
                mostWaiting = std::max(mostWaiting, rig.link().port().bytesWaiting().value_or(0));
            });
            sample.start(100);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            memoryInBox = residentKiB();
        };
        // 5 MB/s: a tick takes at most 10000 bytes, 0.5 MB/s.
        rig.instrument->startBabble(5'000'000);
        QTRY_VERIFY_WITH_TIMEOUT(memoryInBox >= 0, 15000);
        rig.instrument->stopBabble();
        QVERIFY2(mostWaiting <= 64 * 1024, qPrintable(QString::number(mostWaiting)));
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(memoryInBox - memoryBefore < 4 * 1024,
                 qPrintable(QString("%1 -> %2 KiB").arg(memoryBefore).arg(memoryInBox)));
#endif
        for (const QString &t : std::as_const(rig.boxes.texts))
            QVERIFY(accumulatorWarnings().contains(t));

        // What the line held back is drained; then a record reads as ever.
        QTest::qWait(1000);
        rig.boxes.texts.clear();
        rig.boxes.onMessage = {};
        child<QComboBox>(&f, "ComboBox1")->setCurrentIndex(1);
        f.ComboBox1Change();
        QCOMPARE(rig.boxes.texts, QStringList{});
        QVERIFY(rig.form2->isVisible());
        QVERIFY(
            child<chart::Tsp_XYPlot>(rig.form2.get(), "sp_XYPlotSpec")->TopAxis()->Caption().startsWith("Memory:01"));
        QCOMPARE(rig.satTrace().Count(), 248);
    }

    void burstOfMoreThanTheBuffer()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.setFaults([](sim::Faults &x) { x.burstBytes = 25000; });
        // However the ticks split the 25000 bytes and the wraps drop them, an
        // answer that runs on past what was asked is taken only when a second
        // attempt gives the same bytes; either way nothing else goes wrong.
        rig.link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength);
        // Nothing was written past the buffers and only the accumulator's
        // warnings were shown.
        for (const QString &t : std::as_const(rig.boxes.texts))
            QVERIFY2(accumulatorWarnings().contains(t), qPrintable(t));
        QVERIFY(!rig.boxes.texts.isEmpty());
        QVERIFY(rig.link().received().isEmpty());
        // The line is usable again once the burst has been drained. The
        // program holds the line back while the burst comes in, so its rest
        // may still arrive after the response was complete.
        rig.setFaults([](sim::Faults &x) { x.burstBytes = 0; });
        QTest::qWait(500);
        rig.boxes.texts.clear();
        QVERIFY(rig.link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(protocol::parseDirectory(f.instrument().link().response()).has_value());
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    void oddButUsableAnswers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("echo of wrong characters") << "wrongEcho";
        QTest::newRow("response far longer than expected") << "longer";
        QTest::newRow("zero byte inside a number") << "zero";
    }

    void oddButUsableAnswers()
    {
        QFETCH(QString, fault);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.setFaults([&](sim::Faults &x) {
            x.wrongEcho = fault == "wrongEcho";
            x.extraResponseBytes = fault == "longer" ? 3000 : 0;
            // Inside entry 24's digits: that read ends there, the next reads on.
            x.zeroByteAt = fault == "zero" ? 2 + 4 * 24 + 1 : -1;
        });
        QVERIFY(rig.link().exchange(serial::SatTiming, "MS?", protocol::DirectoryLength));
        QVERIFY(protocol::parseDirectory(f.instrument().link().response()).has_value());
        QVERIFY(rig.boxes.texts.isEmpty());
    }
};

QTEST_MAIN(TestAppLineFaults)
#include "tst_app_linefaults.moc"
