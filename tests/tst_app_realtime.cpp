#include "support/apptest.h"

#include <QComboBox>
#include <QElapsedTimer>

// The mode switches with their real waits, on an instrument paced at the line
// rate: the directory read must not start before the instrument has had its
// time, and it then runs at real speed in the mode's own timing.
class TestAppRealtime : public QObject
{
    Q_OBJECT

private slots:
    void switchWaits_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<int>("leastMs");
        QTest::newRow("SAT: 15000 + 300 ms") << true << 15300;
        QTest::newRow("TV: 2 x 5000 + 300 ms") << false << 10300;
    }

    void switchWaits()
    {
        QFETCH(bool, sat);
        QFETCH(int, leastMs);
        sim::Config config;
        config.paced = true;
        AppRig rig(true, config);
        rig.instrument->clearLogs();
        QElapsedTimer clock;
        qint64 directoryAsked = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (directoryAsked < 0 && rig.instrument->received().contains("MS?"))
                directoryAsked = clock.elapsed();
        });
        watch.start(5);
        clock.start();
        sat ? rig.chooseSat() : rig.chooseTv();
        const qint64 total = clock.elapsed();
        // The request goes out after the switch's waits and one drain tick.
        const int drain = sat ? serial::SatTiming.drainTickMs : serial::TvTiming.drainTickMs;
        QVERIFY2(directoryAsked >= leastMs + drain, qPrintable(QString::number(directoryAsked)));
        QVERIFY(directoryAsked < leastMs + drain + 2000);
        // Then 405 bytes at 5760 bytes per second.
        const qint64 read = total - directoryAsked;
        QVERIFY2(read >= 405 * 1000 / 5760 && read < 2000, qPrintable(QString::number(read)));
        QVERIFY(rig.form1->ComboBox1->count() > 0);
        QVERIFY(rig.boxes.texts.isEmpty());
    }
};

QTEST_MAIN(TestAppRealtime)
#include "tst_app_realtime.moc"
