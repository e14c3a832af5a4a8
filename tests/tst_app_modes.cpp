/*
 * Drives the main window against a simulated instrument and checks what choosing SAT or TV mode,
 * searching for the instrument and updating the memory list do to the serial line and to the
 * controls. Most tests build a rig, empty the instrument's log, run one user action and then
 * compare the bytes the instrument received with the state of the window. The log has to be
 * emptied after the setup and before the action, or the start-up search would be counted too. Two
 * tests do without the rig, because they need a program that has no port at all.
 */
#include "app/program.h"
#include "support/apptest.h"
#include "support/archiverun.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <optional>

// The class has no data members, so no test depends on what another left behind. Qt Test pairs a
// slot with the slot of the same name plus _data, and runs it once for each row.
class TestAppModes : public QObject
{
    Q_OBJECT

    static QStringList listEntries(windows::TForm1 &f)
    {
        const QComboBox *list = child<QComboBox>(&f, "ComboBox1");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    // Builds the list the program should show straight from the simulated memory. Positions come
    // in ascending order with two digits, so an occupied position 5 gives "05"; order and padding
    // must match the combo box, since the lists are compared whole.
    static QStringList occupiedOf(const sim::Memory &memory)
    {
        QStringList items;
        for (int i = 0; i < sim::PositionCount; ++i) {
            if (memory.positions[size_t(i)])
                items << QString::asprintf("%02d", i);
        }
        return items;
    }

    // Gives a trace three points, so that a later count of 0 proves the trace was cleared and a
    // count of 3 proves it was left alone.
    static void fillTrace(chart::Tsp_XYLine &series)
    {
        const double x[] = {1, 2, 3};
        series.AddXYArrays(x, x, 3);
    }

private slots:
    void satSwitch()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        QRadioButton *RadioButton1 = child<QRadioButton>(&f, "RadioButton1");
        QRadioButton *RadioButton2 = child<QRadioButton>(&f, "RadioButton2");
        QComboBox *ComboBox1 = child<QComboBox>(&f, "ComboBox1");
        rig.instrument->clearLogs();
        fillTrace(rig.satTrace());
        rig.chooseSat();
        QVERIFY((f.instrument().mode() == protocol::Mode::Sat));
        QVERIFY(RadioButton1->isChecked() && !RadioButton2->isChecked());
        // The switch command, a lone carriage return, then one directory read. A retried read
        // would show up here as a second "MS?".
        QCOMPARE(rig.instrument->received(), QByteArray("rS\r\rMS?\r"));
        QVERIFY(!child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
        QCOMPARE(rig.satTrace().Count(), 0);
        QCOMPARE(listEntries(f), occupiedOf(sim::defaultSatMemory()));
        QCOMPARE(ComboBox1->currentIndex(), 0);
        QVERIFY(ComboBox1->isEnabled() && f.isEnabled() && f.instrument().listLoaded());
        QVERIFY(RadioButton1->isEnabled() && RadioButton2->isEnabled());
        QCOMPARE(f.status(), QString());
        QVERIFY(rig.boxes.texts.isEmpty());
        // The selection made by the read itself reads no record.
        QVERIFY(!rig.form2->isVisible());

        // A click on the mode already selected runs nothing.
        rig.instrument->clearLogs();
        rig.chooseSat();
        // Bytes sent by mistake need time to reach the instrument; without the wait the log could
        // look empty too early.
        QTest::qWait(100);
        QVERIFY(rig.instrument->received().isEmpty());
        QVERIFY(RadioButton1->isChecked());

        // The Comport menu stays disabled whatever mode comes next.
        rig.chooseTv();
        QVERIFY(!(f.instrument().mode() == protocol::Mode::Sat));
        QVERIFY(!child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
    }

    void tvSwitch()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.instrument->clearLogs();
        fillTrace(rig.satTrace());
        fillTrace(rig.tvTrace());
        rig.chooseTv();
        QVERIFY(!(f.instrument().mode() == protocol::Mode::Sat));
        QVERIFY(!child<QRadioButton>(&f, "RadioButton1")->isChecked()
                && child<QRadioButton>(&f, "RadioButton2")->isChecked());
        QCOMPARE(rig.instrument->received(), QByteArray("rT\r\rPW0\rMS?\r"));
        // Unlike the SAT switch, the TV switch leaves the Comport menu enabled.
        QVERIFY(child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
        QCOMPARE(rig.satTrace().Count(), 0);
        // Both traces were filled, but only the SAT one is emptied by a TV switch.
        QCOMPARE(rig.tvTrace().Count(), 3);
        QCOMPARE(listEntries(f), occupiedOf(sim::defaultTvMemory()));
        QVERIFY(child<QComboBox>(&f, "ComboBox1")->isEnabled() && f.isEnabled() && f.instrument().listLoaded());
        QCOMPARE(f.status(), QString());
    }

    void switchesDisableTheirControlsMeanwhile()
    {
        serial::Timings timings = shortSwitchTimings();
        // The switch has to last longer than the 150 ms of the timer below, so that the samples
        // are taken while it is still waiting.
        timings.satSwitchMs = 400;
        AppRig rig(timings, AppRig::shortSwitch());
        windows::TForm1 &f = *rig.form1;
        bool sampled = false;
        QTimer::singleShot(150, [&] {
            // Set before the checks, because a failing check returns from the lambda at once. The
            // test of this flag after the switch catches a timer that never fired, in which case
            // none of the checks here would have run.
            sampled = true;
            QCOMPARE(f.status(), QString("Changing mode..."));
            QVERIFY(!child<QComboBox>(&f, "ComboBox1")->isEnabled());
            QVERIFY(!child<QRadioButton>(&f, "RadioButton1")->isEnabled()
                    && !child<QRadioButton>(&f, "RadioButton2")->isEnabled());
        });
        rig.chooseSat();
        QVERIFY(sampled);
    }

    void satSwitchWithoutPort()
    {
        BoxRecorder boxes;
        serial::Timings timings;
        timings.satSwitchMs = 50;
        session::InstrumentSession noPorts(timings, [](int) { return QString(); }, boxes);
        ScriptedDialogs dialogs;
        // The form is handed the session, the boxes and the dialogs, so it is declared after them
        // and destroyed before them.
        windows::TForm1 f(noPorts, boxes, dialogs);
        QRadioButton *RadioButton1 = child<QRadioButton>(&f, "RadioButton1");
        QRadioButton *RadioButton2 = child<QRadioButton>(&f, "RadioButton2");
        f.show();
        AppRig::clickRadio(RadioButton1);
        QCOMPARE(boxes.texts, QStringList{"ERROR, No commport."});
        QVERIFY(!child<QAction>(&f, "Update1")->isEnabled());
        QVERIFY(child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
        // The switch stops at the box: its status text stays and the list remains disabled, while
        // the two mode buttons are usable again for another try.
        QCOMPARE(f.status(), QString("Changing mode..."));
        QVERIFY(!child<QComboBox>(&f, "ComboBox1")->isEnabled());
        QVERIFY(RadioButton1->isEnabled() && RadioButton2->isEnabled());
    }

    void searchWithModeChosenReadsTheDirectoryAgain()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.chooseTv();
        rig.instrument->clearLogs();
        child<QAction>(&f, "Search1")->trigger();
        // One probe and then the directory read. No switch command is sent, as the mode chosen
        // earlier still holds.
        QCOMPARE(rig.instrument->received(), QByteArray("\rMS?\r"));
        QVERIFY(!child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
        QVERIFY(child<QAction>(&f, "Update1")->isEnabled());
        QVERIFY(child<QComboBox>(&f, "ComboBox1")->count() > 0);
    }

    void searchWithModeChosenThatFindsNothing_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("probes");
        // A silent instrument still receives the three probes, each a lone carriage return; an
        // unplugged one receives nothing, and the status text differs to match.
        QTest::newRow("instrument silent") << false << "instrument not found..." << QByteArray("\r\r\r");
        QTest::newRow("instrument unplugged") << true << "No comport available..." << QByteArray();
    }

    void searchWithModeChosenThatFindsNothing()
    {
        QFETCH(bool, unplugged);
        QFETCH(QString, status);
        QFETCH(QByteArray, probes);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        QRadioButton *RadioButton1 = child<QRadioButton>(&f, "RadioButton1");
        QRadioButton *RadioButton2 = child<QRadioButton>(&f, "RadioButton2");
        rig.chooseTv();
        // Taken before the search, to show at the end that a failed search keeps the old entries
        // in the list.
        const QStringList entries = listEntries(f);
        QVERIFY(!entries.isEmpty());
        if (unplugged)
            rig.instrument->unplug();
        else
            rig.setFaults([](sim::Faults &x) { x.silent = true; });
        rig.instrument->clearLogs();
        child<QAction>(&f, "Search1")->trigger();
        QCOMPARE(f.status(), status);
        QVERIFY(!RadioButton1->isEnabled() && !RadioButton2->isEnabled());
        QVERIFY(!child<QAction>(&f, "Update1")->isEnabled());
        QVERIFY(child<QMenu>(&f, "Comport1")->menuAction()->isEnabled());
        QVERIFY(!f.instrument().portOpen());
        // Nothing after the search: no directory read.
        QCOMPARE(rig.instrument->received(), probes);
        QCOMPARE(listEntries(f), entries);
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    void startWithoutAnyPort()
    {
        QStringList seen;
        BoxRecorder boxes;
        ProgramParts noPorts;
        noPorts.ports = [](int) { return QString(); };
        noPorts.messages = &boxes;
        // The forms are only at hand inside this callback, so their state is copied into strings
        // here and compared once runProgram has returned.
        runProgram(*qApp, noPorts, [&](windows::TForm1 &f1, windows::TForm2 &f2, windows::TForm4 &f4) {
            seen << f1.status() << (child<QComboBox>(&f1, "ComboBox1")->isEnabled() ? "list enabled" : "list disabled")
                 << QString("%1 entries").arg(child<QComboBox>(&f1, "ComboBox1")->count())
                 << (f2.isVisible() ? "Form2 shown" : "Form2 hidden")
                 << (f4.isVisible() ? "Form4 shown" : "Form4 hidden");
            // Posted rather than called directly, so that the callback finishes before the window
            // closes and the program ends.
            QTimer::singleShot(0, &f1, [&f1] { f1.close(); });
        });
        QCOMPARE(
            seen,
            (QStringList{"No comport available...", "list disabled", "0 entries", "Form2 hidden", "Form4 hidden"}));
    }

    void directoryValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("entries");
        // Entry i starts at byte 2 + 4 * i, after these two bytes. Entry 4 therefore starts at 18
        // and entry 5 at 22, in the middle of the eight digits.
        QByteArray values = "\r\n";
        const char *entries[] = {"  0", "  1", " FF", "  0", "FFFFFFFF"};
        for (const char *e : entries)
            values += QByteArray(e).leftJustified(4, ' ');
        // The eight digits of entry 4 run over entry 5, whose read starts at
        // their second half and finds FFFF.
        while (values.size() < 405)
            values += "  0 ";
        // Filling up in steps of four ends at 406 bytes, so the text is cut back to the 405 of a
        // directory.
        QTest::newRow("1 and FF listed, 0 and FFFFFFFF not") << values.left(405) << QStringList{"01", "02", "05"};
        QByteArray empty = "\r\n";
        while (empty.size() < 405)
            empty += "000 ";
        QTest::newRow("empty directory") << empty.left(405) << QStringList{};
    }

    void directoryValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, entries);
        AppRig rig;
        rig.instrument->withEngine([&](sim::Engine &e) { e.memory(sim::Mode::Tv).rawDirectory = text; });
        windows::TForm1 &f = *rig.form1;
        rig.chooseTv();
        QCOMPARE(listEntries(f), entries);
        // A QComboBox without a selection has index -1. An empty directory is still a good read:
        // the list counts as loaded and is enabled.
        QCOMPARE(child<QComboBox>(&f, "ComboBox1")->currentIndex(), entries.isEmpty() ? -1 : 0);
        QVERIFY(child<QComboBox>(&f, "ComboBox1")->isEnabled() && f.instrument().listLoaded());
        QCOMPARE(f.status(), QString());
    }

    // The SAT switch gives the main window back once its last wait, of 300 ms, is over;
    // the TV switch leaves the window as it was. Update is off, so that no directory
    // read follows, which would enable the window itself.
    void switchGivesTheWindowBack_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QByteArrayList>("writes");
        QTest::newRow("SAT: enabled 300 ms after its last write") << true << QByteArrayList{"rS\r", "\r"};
        QTest::newRow("TV: left disabled") << false << QByteArrayList{"rT\r", "\r", "PW0\r"};
    }

    void switchGivesTheWindowBack()
    {
        QFETCH(bool, sat);
        QFETCH(QByteArrayList, writes);
        serial::Timings timings;
        // Only the two switch waits are shortened; the 300 ms wait measured below keeps its
        // length.
        timings.satSwitchMs = 150;
        timings.tvSwitchMs = 75;
        AppRig rig(timings, AppRig::shortSwitch());
        windows::TForm1 &f = *rig.form1;
        child<QAction>(&f, "Update1")->setEnabled(false);
        f.setEnabled(false);
        rig.instrument->clearLogs();
        QElapsedTimer clock;
        clock.start();
        // -1 means the window has not been seen enabled yet. The timer looks every 2 ms, which
        // sets how finely the moment is known.
        qint64 enabledAt = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (enabledAt < 0 && f.isEnabled())
                enabledAt = clock.elapsed();
        });
        watch.start(2);
        // The handlers are called directly, because a disabled window takes no mouse clicks.
        sat ? f.RadioButton1Click() : f.RadioButton2Click();
        watch.stop();
        // The handler may enable the window and return before the timer fires again, so the state
        // is looked at once more here.
        if (enabledAt < 0 && f.isEnabled())
            enabledAt = clock.elapsed();

        QCOMPARE(f.isEnabled(), sat);
        // The clock's reference time puts the arrival times on the same scale as enabledAt, so
        // that the two can be subtracted.
        const QList<qint64> at = arrivalTimes(*rig.instrument, writes, clock.msecsSinceReference());
        QCOMPARE(at.size(), writes.size());
        if (sat)
            checkTimes("enabled after the last write", {enabledAt - at.last()}, 300);
    }

    // The TV read forgets the list before it lets the pending messages run: what runs
    // then finds no list loaded.
    void tvReadForgetsTheListBeforeMessagesRun()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.chooseTv();
        QVERIFY(f.instrument().listLoaded());
        // The optional tells a timer that never ran, which leaves it empty, from one that ran and
        // found no list loaded. Only the second passes.
        std::optional<bool> loadedMeanwhile;
        QTimer::singleShot(0, &f, [&] { loadedMeanwhile = f.instrument().listLoaded(); });
        child<QAction>(&f, "Update1")->trigger();
        QCOMPARE(loadedMeanwhile, std::optional<bool>(false));
        QVERIFY(f.instrument().listLoaded());
    }

    // The meter powers up in SAT mode, and before a mode is chosen the program
    // has switched it to neither: Update and "Save All Positions..." read
    // nothing and keep the list as it was, so no record of the meter's mode is
    // ever decoded as the other mode's.
    void nothingIsReadBeforeAModeIsChosen()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        QComboBox *list = child<QComboBox>(&f, "ComboBox1");
        QCOMPARE(f.status(), QString("Instrument found, select instrumentmode."));
        rig.instrument->clearLogs();

        child<QAction>(&f, "Update1")->trigger();
        // Whatever the list offers now is what the user can pick next.
        list->setCurrentIndex(list->findText("05"));
        // With an empty list findText gives -1, so the handler runs with nothing selected and must
        // neither read a record nor open a window.
        f.ComboBox1Change();
        QVERIFY2(!rig.form4->isVisible(),
                 qPrintable(child<chart::Tsp_XYPlot>(rig.form4.get(), "sp_XYPlotSpec1")->BottomAxis()->Caption()));
        QCOMPARE(rig.tvTrace().Count(), 0);
        QCOMPARE(f.status(), QString("Select instrumentmode."));
        QCOMPARE(listEntries(f), QStringList());
        QVERIFY(!list->isEnabled());
        QVERIFY(!f.instrument().listLoaded());

        f.saveAllAction()->trigger();
        // Saving stops before any dialog is asked for, not just before the line is used.
        QCOMPARE(rig.dialogs.asked.size(), 0);
        QTest::qWait(200);
        QCOMPARE(rig.instrument->received(), QByteArray());
        QVERIFY(rig.boxes.texts.isEmpty());
        QVERIFY(f.isEnabled());

        // Once a mode is chosen, Update reads the directory of that mode.
        rig.chooseSat();
        rig.instrument->clearLogs();
        child<QAction>(&f, "Update1")->trigger();
        QCOMPARE(rig.instrument->received(), QByteArray("MS?\r"));
        QCOMPARE(listEntries(f), occupiedOf(sim::defaultSatMemory()));
        QCOMPARE(f.status(), QString());
    }

    void programmaticSelectionRunsNoHandler()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        rig.instrument->clearLogs();
        // In Qt, setChecked emits toggled but not clicked. Button 2 goes first, so that checking
        // button 1 afterwards is a real change of state.
        child<QRadioButton>(&f, "RadioButton2")->setChecked(true);
        child<QRadioButton>(&f, "RadioButton1")->setChecked(true);
        QTest::qWait(100);
        QVERIFY(rig.instrument->received().isEmpty());
    }
};

// QTEST_MAIN creates the application object that startWithoutAnyPort passes on as *qApp. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestAppModes)
#include "tst_app_modes.moc"
