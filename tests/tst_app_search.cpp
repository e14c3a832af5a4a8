/*
 * Runs the main form's search for the instrument against simulated serial ports and checks what
 * the user sees and what went over the line. A test typically adds simulated instruments under COM
 * port numbers, builds the form over them and calls FindInstrument, which returns only when the
 * search has ended. It then compares the status text, the enabled controls and the bytes each
 * instrument received. Events still run during the search, so whatever must happen in the middle
 * of it is put on a timer before the call.
 */
#include "support/apptest.h"
#include "support/checktimes.h"
#include "support/siminstrument_fixture.h"
#include "windows/form1.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <termios.h>

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. The static helpers stand outside that section so that they are not run as
// tests.
class TestAppSearch : public QObject
{
    Q_OBJECT

    static bool modeControlsEnabled(windows::TForm1 &f)
    {
        return child<QRadioButton>(&f, "RadioButton1")->isEnabled()
            && child<QRadioButton>(&f, "RadioButton2")->isEnabled() && child<QAction>(&f, "Update1")->isEnabled();
    }
    // Not the plain negation of modeControlsEnabled: all three controls must be disabled, so a
    // half-switched form fails both checks.
    static bool modeControlsDisabled(windows::TForm1 &f)
    {
        return !child<QRadioButton>(&f, "RadioButton1")->isEnabled()
            && !child<QRadioButton>(&f, "RadioButton2")->isEnabled() && !child<QAction>(&f, "Update1")->isEnabled();
    }

private slots:
    void startState()
    {
        SimInstrumentFixture ports;
        MainWindowOn main1(ports);
        windows::TForm1 &f = main1.form;
        QCOMPARE(f.windowTitle(), QString("Quorvan Color V2.2"));
        // Building the form starts no search. With no port in the fixture, a search would have
        // left "No comport available..." here.
        QCOMPARE(f.status(), QString("Select instrumentmode."));
        QVERIFY(!child<QComboBox>(&f, "ComboBox1")->isEnabled());
        QCOMPARE(child<QComboBox>(&f, "ComboBox1")->count(), 0);
        QVERIFY(child<QComboBox>(&f, "ComboBox1")->isEditable());
        QVERIFY(modeControlsEnabled(f));
        QVERIFY(!child<QRadioButton>(&f, "RadioButton1")->isChecked()
                && !child<QRadioButton>(&f, "RadioButton2")->isChecked());
        // Sizes and positions are exact pixels, so a change to the form's layout has to be made
        // here too.
        QCOMPARE(f.centralWidget()->size(), QSize(365, 192));
        QCOMPARE(child<QLabel>(&f, "Label1")->text(), QString("Instrumentmode:"));
        QVERIFY(child<QLabel>(&f, "Label2")->text().isEmpty());
        QCOMPARE(child<QLabel>(&f, "Label5")->text(), QString("Select a memoryposition to view."));
        QCOMPARE(child<QRadioButton>(&f, "RadioButton1")->geometry(), QRect(200, 64, 113, 17));
        QCOMPARE(child<QComboBox>(&f, "ComboBox1")->geometry(), QRect(256, 128, 57, 21));
        QCOMPARE(child<QLabel>(&f, "Image1")->geometry(), QRect(8, 3, 353, 50));
        QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!f.instrument().link().receiving());
    }

    void outcomes_data()
    {
        // promptFrom counts carriage returns from 1: with 3, the first two go unanswered and the
        // third brings the prompt.
        QTest::addColumn<int>("promptFrom");
        QTest::addColumn<bool>("lineEndsOnly");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("status");
        QTest::newRow("first try") << 1 << false << false << "Instrument found, select instrumentmode.";
        QTest::newRow("third try") << 3 << false << false << "Instrument found, select instrumentmode.";
        // The search gives up on a port after three carriage returns, so a prompt due at the
        // fourth never comes.
        QTest::newRow("fourth try is too late") << 4 << false << false << "instrument not found...";
        // The instrument does answer here, but line ends alone do not count as a prompt.
        QTest::newRow("only line ends") << 1 << true << false << "instrument not found...";
        QTest::newRow("silent") << 1 << false << true << "instrument not found...";
    }

    void outcomes()
    {
        QFETCH(int, promptFrom);
        QFETCH(bool, lineEndsOnly);
        QFETCH(bool, silent);
        QFETCH(QString, status);
        SimInstrumentFixture ports;
        sim::Config config;
        config.faults.promptFromCarriageReturn = promptFrom;
        config.faults.promptLineEndsOnly = lineEndsOnly;
        config.faults.silent = silent;
        auto &instrument = ports.add(12, config);
        BoxRecorder boxes;
        MainWindowOn main2(ports);
        windows::TForm1 &f = main2.form;
        QStringList seen;
        QElapsedTimer clock;
        clock.start();
        f.FindInstrument();
        // The expected result is taken from the row's status text, so a new row needs no column of
        // its own for it.
        const bool found = status.startsWith("Instrument found");
        QCOMPARE(f.status(), status);
        // A failed search must close the port again and stop receiving; a successful one leaves
        // both on for the session.
        QCOMPARE(f.instrument().link().portOpen(), found);
        QCOMPARE(f.instrument().link().receiving(), found);
        QVERIFY(found ? modeControlsEnabled(f) : modeControlsDisabled(f));
        QVERIFY(boxes.texts.isEmpty());
        // Each probe is one carriage return; each failed try waits 300 + 100 ms.
        const int probes = found ? promptFrom : 3;
        QCOMPARE(instrument.received(), QByteArray(probes, '\r'));
        // Three failed tries take at least 3 * 400 = 1200 ms. A prompt at the third try comes
        // after two failed ones and a last wait of 300 ms, so 300 + 2 * 400 = 1100 ms at the
        // earliest.
        if (!found)
            QVERIFY2(clock.elapsed() >= 1200 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        else
            QVERIFY(clock.elapsed() >= 300 + (promptFrom - 1) * 400);
    }

    void noPortAtAll()
    {
        SimInstrumentFixture ports;
        MainWindowOn main3(ports);
        windows::TForm1 &f = main3.form;
        QElapsedTimer clock;
        clock.start();
        // FormCreate both shows the form and runs the first search, so the outcome is already in
        // the status when it returns.
        f.FormCreate();
        QVERIFY(f.isVisible());
        QCOMPARE(f.status(), QString("No comport available..."));
        QVERIFY(modeControlsDisabled(f));
        QVERIFY(!f.instrument().link().portOpen());
        // With no port to open there is no probe to wait for.
        QVERIFY(clock.elapsed() < 1000);
    }

    void portHeldByAnotherProgramIsSkipped()
    {
        SimInstrumentFixture ports;
        sim::Config config;
        config.faults.refuseOpen = true;
        auto &held = ports.add(3, config);
        MainWindowOn main4(ports);
        windows::TForm1 &f = main4.form;
        f.FindInstrument();
        // A port that exists but cannot be opened gives the same status as having no port at all.
        QCOMPARE(f.status(), QString("No comport available..."));
        QVERIFY(held.received().isEmpty());
        // Added after the form was built: each search looks at the ports afresh, passes over 3,
        // which still refuses, and goes on to 40.
        ports.add(40);
        f.FindInstrument();
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
    }

    void deviceRefusingTheLineSettingsCountsAsOpened()
    {
        // /dev/null opens like any device but is no terminal.
        BoxRecorder boxes;
        ScriptedDialogs dialogs;
        // The function turns a port number into a device path, and an empty path means there is no
        // such port. Only COM4 exists here.
        session::InstrumentSession devNull(
            serial::Timings{}, [](int n) { return n == 4 ? QStringLiteral("/dev/null") : QString(); }, boxes);
        windows::TForm1 f(devNull, boxes, dialogs);
        QElapsedTimer clock;
        clock.start();
        f.FindInstrument();
        const qint64 elapsed = clock.elapsed();
        // The device did open, hence this text and not "No comport available...".
        QCOMPARE(f.status(), QString("instrument not found..."));
        QVERIFY(!devNull.portOpen());
        QVERIFY(modeControlsDisabled(f));
        QCOMPARE(boxes.texts, QStringList());
        // Skipped without a probe, which would wait 300 ms.
        QVERIFY2(elapsed < 300, qPrintable(QString::number(elapsed)));
    }

    void portVanishingDuringItsProbeShowsNoBox()
    {
        SimInstrumentFixture ports;
        sim::Config config;
        config.faults.silent = true;
        auto &gone = ports.add(1, config);
        auto &instrument = ports.add(2);
        MainWindowOn main(ports);
        windows::TForm1 &f = main.form;
        BoxRecorder &boxes = main.boxes;
        // 100 ms falls within the 300 ms wait after the first carriage return, so the port
        // disappears while its answer is awaited.
        QTimer::singleShot(100, &f, [&] { gone.unplug(); });
        f.FindInstrument();
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
        QCOMPARE(boxes.texts, QStringList());
        // One carriage return only: the vanished port gets no second try, and the search moves on
        // to the next one.
        QCOMPARE(gone.received(), QByteArray("\r"));
        QCOMPARE(instrument.received(), QByteArray("\r"));
    }

    void lineSettingsAsTheTerminalHasThem()
    {
        SimInstrumentFixture ports;
        auto &instrument = ports.add(9);
        MainWindowOn main(ports);
        main.form.FindInstrument();
        // The settings are read from the instrument's end while the search's port is still open,
        // so an open port is checked first.
        QVERIFY(main.session.portOpen());
        termios t{};
        QVERIFY(instrument.readTerminalSettings(t));
        QCOMPARE(cfgetispeed(&t), speed_t(B57600));
        QCOMPARE(cfgetospeed(&t), speed_t(B57600));
        // CSIZE masks a field of several bits, so the whole field is compared; testing for a set
        // bit would let other character sizes through.
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(t.c_cflag & PARENB));
        QVERIFY(!(t.c_cflag & CSTOPB));
        QVERIFY(!(t.c_cflag & CRTSCTS));
        // Flow control is by XON and XOFF in both directions: IXON lets the instrument pause our
        // output, IXOFF lets the terminal pause the instrument.
        QVERIFY(t.c_iflag & IXON);
        QVERIFY(t.c_iflag & IXOFF);
        // Output resumes on XON only, not on any byte received.
        QVERIFY(!(t.c_iflag & IXANY));
        // 0x11 is XON and 0x13 is XOFF.
        QCOMPARE(t.c_cc[VSTART], cc_t(0x11));
        QCOMPARE(t.c_cc[VSTOP], cc_t(0x13));
    }

    void statusNamesEachPortTried()
    {
        SimInstrumentFixture ports;
        ports.add(10);
        MainWindowOn main5(ports);
        windows::TForm1 &f = main5.form;
        QStringList shown;
        QTimer watch;
        // Notes the status only when it differs from the last one noted, so polling every 10 ms
        // gives one entry per text. The timer is declared after the list it fills and is therefore
        // destroyed first.
        connect(&watch, &QTimer::timeout, [&] {
            if (shown.isEmpty() || shown.last() != f.status())
                shown << f.status();
        });
        watch.start(10);
        f.FindInstrument();
        // The port's name shows only while it is being probed, so it has to be caught during the
        // search; afterwards the result has replaced it.
        QVERIFY(shown.contains("Searching for instrument on COM10..."));
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
    }

    void lowerNumberWinsAndRepeatedSearchFindsAgain()
    {
        SimInstrumentFixture ports;
        auto &low = ports.add(5);
        auto &high = ports.add(70);
        MainWindowOn main6(ports);
        windows::TForm1 &f = main6.form;
        f.FindInstrument();
        QVERIFY(f.instrument().link().portOpen());
        QCOMPARE(low.received(), QByteArray("\r"));
        // The search stops at the first instrument that answers, so the higher port is not even
        // probed.
        QVERIFY(high.received().isEmpty());

        // A search from the menu before any mode was chosen does only the search.
        low.clearLogs();
        // The log was emptied first, so the single carriage return below belongs to this search
        // alone and shows that no mode command followed it.
        child<QAction>(&f, "Search1")->trigger();
        QCOMPARE(low.received(), QByteArray("\r"));
        QVERIFY(f.instrument().link().portOpen());
        QVERIFY(child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
        QVERIFY(modeControlsEnabled(f));
    }

    void searchAfterUnplugFindsTheInstrumentAgain()
    {
        SimInstrumentFixture ports;
        auto &instrument = ports.add(2);
        BoxRecorder boxes;
        MainWindowOn main7(ports);
        windows::TForm1 &f = main7.form;
        f.FindInstrument();
        QVERIFY(f.instrument().link().portOpen());
        instrument.unplug();
        // The port stays open on the vanished device until the search closes
        // it, and nothing spins: the idle loop with the receive timer stays quiet.
        const double cpuMs = processorMsWhileWaiting(1000);
        // Less than 200 ms of processor time in 1000 ms of waiting; a loop woken constantly by the
        // dead device would use nearly all of it.
        QVERIFY2(cpuMs < 200, qPrintable(QString::number(cpuMs)));
        QVERIFY(f.instrument().link().portOpen());
        // The device must be back before the search starts, since the search closes the old port
        // and opens the path again.
        QVERIFY(instrument.replug());
        f.FindInstrument();
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
        QVERIFY(boxes.texts.isEmpty());
    }

    void searchDuringSearchIsRefused()
    {
        SimInstrumentFixture ports;
        sim::Config config;
        config.faults.silent = true;
        ports.add(1, config);
        auto &instrument = ports.add(2);
        MainWindowOn main8(ports);
        windows::TForm1 &f = main8.form;
        // Port 1 is silent and holds the search for 3 * 400 = 1200 ms, so at 200 ms the menu
        // action arrives in the middle of it.
        QTimer::singleShot(200, &f, [&] { child<QAction>(&f, "Search1")->trigger(); });
        f.FindInstrument();
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
        // A second search running inside the first would have sent the instrument another carriage
        // return.
        QCOMPARE(instrument.received(), QByteArray("\r"));
    }

    void modeButtonDuringSearchIsRefused()
    {
        SimInstrumentFixture ports;
        sim::Config config;
        config.faults.silent = true;
        auto &silent = ports.add(1, config);
        ports.add(2);
        BoxRecorder boxes;
        MainWindowOn main9(ports);
        windows::TForm1 &f = main9.form;
        QRadioButton *RadioButton1 = child<QRadioButton>(&f, "RadioButton1");
        f.show();
        // The spy proves that the click reached the button, so the unchecked state below comes
        // from the refusal and not from a missed click.
        QSignalSpy clicks(RadioButton1, &QRadioButton::clicked);
        QTimer::singleShot(200, &f, [&] { AppRig::clickRadio(RadioButton1); });
        f.FindInstrument();
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!RadioButton1->isChecked());
        // Neither the button nor the session may keep the refused choice, or the form would show a
        // mode that the instrument was never put in.
        QVERIFY(!f.instrument().mode());
        QVERIFY(!silent.received().contains("rS"));
        QVERIFY(boxes.texts.isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc file is included because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAppSearch)
#include "tst_app_search.moc"
