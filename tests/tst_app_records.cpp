/*
 * Checks what happens between picking a memory entry in the main window and seeing its record in
 * the SAT or TV window. Every test body builds its own AppRig, so no window or instrument state
 * passes from one test or data row to the next. Where exact values matter, a fixture is stored at
 * position 7 before the mode is chosen, and the entry "07" is picked afterwards. A pick returns
 * once its read is over, so results are compared straight after it. Whatever has to happen or be
 * seen during a read is therefore set up beforehand, as a timer, a fault or a message callback.
 */
#include "support/apptest.h"
#include "support/checktimes.h"
#include "windows/overlaywindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Reading and presenting SAT and TV records against the simulated instrument.
class TestAppRecords : public QObject
{
    Q_OBJECT

    static constexpr int Position = 7;
    // Lies between two points of the fixture's grid: (1550 - 1000) / 4 is 137.5. No point has this
    // frequency by accident, so the marker search can match just the points that satFixture moves
    // there.
    static constexpr qint32 Marker = 1550;
    // Added to stored frequencies for display: the start of 950 shows as 10700MHz, the stop of
    // 2150 as 11900MHz and the marker of 1550 as 11300MHz. The span of 1200MHz is a difference and
    // is shown without it.
    static constexpr qint16 Offset = 9750;

    // Points 0..247 at 1000 + 4i MHz, except points 10 and 20, which lie at the marker.
    static sim::MemoryRecord satFixture(int markerPoints = 2)
    {
        sim::SatSettings s;
        s.startFreq = 950;
        s.stopFreq = 2150;
        s.markerFreq = Marker;
        s.span = 1200;
        s.tone22k = 1;
        s.lnb18V = 0xFF;
        s.freqOffset = Offset;
        s.name = "TESTSAT";
        sim::MemoryRecord r;
        r.header = sim::satHeader(s);
        // Levels are in tenths of a dB and run from 350 to 430 in steps of 10, repeating after
        // nine points. Point 0 is thus 35.0 dBuV.
        for (int i = 0; i < sim::PointCount; ++i)
            r.points << sim::Point{1000 + 4 * i, 350 + (i % 9) * 10};
        // With 2, two points compete for the marker, which shows which one wins. With 247, the
        // last point alone lies at the marker, and the tests expect the read to treat that as no
        // match. Another value would leave no point there at all.
        if (markerPoints == 2) {
            r.points[10].first = Marker;
            r.points[20].first = Marker;
        } else if (markerPoints == 247) {
            r.points[247].first = Marker;
        }
        // Higher than the pattern ever gets, so a readout of 45.3 dBuV can come from point 20
        // alone. Point 10, the other one at the marker, has 360 and would read 36.0.
        r.points[20].second = 453;
        return r;
    }

    // Builds a TV record whose settings all appear in the chart's caption, and whose attenuation
    // of 10 also shows up in the plotted levels. tvRecord depends on these exact numbers.
    static sim::MemoryRecord tvFixture()
    {
        sim::TvSettings t;
        t.atten = 10;
        t.vbwCode = 1;
        t.rbwCode = 1;
        t.span = 8.0f;
        sim::MemoryRecord r;
        r.header = sim::tvHeader(t);
        // The integer division spreads positions 0 to 180 over 248 points, so some neighbours
        // share a position; the last point gets exactly 180. Levels rise from 300 to 349 and then
        // start again, which makes point 49 the first peak.
        for (int i = 0; i < sim::PointCount; ++i)
            r.points << sim::Point{i * 180 / 247, 300 + (i % 50)};
        return r;
    }

    // Its callers store the record before they choose SAT mode, so it is already in the
    // instrument's memory when the directory is read.
    static void setSatRecord(AppRig &rig, const sim::MemoryRecord &r)
    {
        rig.instrument->withEngine([&](sim::Engine &e) { e.setRecord(sim::Mode::Sat, Position, r); });
    }

private slots:
    // What the status line says while each read waits, and after it.
    void statusWhileReading_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("directory");
        QTest::addColumn<QStringList>("record");
        // The last entry of each list is the empty status line that a finished read must leave
        // behind. The two modes word their record message differently, so the texts can't be
        // shared between the rows.
        QTest::newRow("SAT") << true << "05"
                             << QStringList{"Instrument found, select instrumentmode.", "Changing mode...",
                                            "Reading SAT-mode...", ""}
                             << QStringList{"", "Reading instrument...", ""};
        QTest::newRow("TV") << false << "03"
                            << QStringList{"Instrument found, select instrumentmode.", "Changing mode...",
                                           "Reading TV-mode...", ""}
                            << QStringList{"", "Retrieving data from instrument", ""};
    }

    void statusWhileReading()
    {
        QFETCH(bool, sat);
        QFETCH(QString, entry);
        QFETCH(QStringList, directory);
        QFETCH(QStringList, record);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        QStringList seen;
        // Adds the status text only when it differs from the last one seen, so however often it is
        // polled, the list holds the sequence of changes and can be compared exactly.
        const auto look = [&] {
            if (seen.isEmpty() || seen.last() != f.status())
                seen << f.status();
        };
        // Polls every 2 ms, which works because the mode switch and the read let the event loop
        // run while they wait. Declared after the list and the lambda it uses, the timer is
        // destroyed before them.
        QTimer watch;
        connect(&watch, &QTimer::timeout, look);
        watch.start(2);
        // The direct calls before and after the action catch the first and last text, which the
        // timer might miss: no tick is certain to fall before the switch starts or after it
        // returns.
        look();
        sat ? rig.chooseSat() : rig.chooseTv();
        look();
        QCOMPARE(seen, directory);
        // Starts the second sequence afresh. The look that follows records the empty line left by
        // the mode switch, which is why the expected record list begins with an empty string.
        seen.clear();
        look();
        AppRig::pick(f, entry);
        look();
        QCOMPARE(seen, record);
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    void satRecord()
    {
        AppRig rig;
        setSatRecord(rig, satFixture());
        windows::TForm1 &f = *rig.form1;
        rig.chooseSat();
        // Drops the traffic of the mode switch and the directory read, so that the log compared
        // below holds the record request and nothing else.
        rig.instrument->clearLogs();
        AppRig::pick(f, "07");
        QCOMPARE(rig.instrument->received(), QByteArray("MS07\r"));
        windows::TForm2 &w = *rig.form2;
        QVERIFY(w.isVisible());
        QCOMPARE(child<chart::Tsp_XYPlot>(&w, "sp_XYPlotSpec")->TopAxis()->Caption(),
                 QString("Memory:07            TESTSAT            LNB:18V, 22KHz"));
        QCOMPARE(rig.satTrace().Count(), 248);
        // The SAT trace runs upwards: frequency is on Y and level on X. Point 0 is stored as 1000
        // and 350 and is plotted at 1000 + 9750 = 10750 and 35.0.
        QCOMPARE(rig.satTrace().GetY(0), 1000.0 + Offset);
        QCOMPARE(rig.satTrace().GetX(0), 35.0);
        QCOMPARE(child<QLabel>(&w, "Label4")->text(), QString("10700MHz"));
        QCOMPARE(child<QLabel>(&w, "Label5")->text(), QString("11900MHz"));
        QCOMPARE(child<QLabel>(&w, "Label6")->text(), QString("1200MHz"));
        // Points 10 and 20 lie at the marker; the last of them wins.
        QCOMPARE(child<QScrollBar>(&w, "ScrollBar1")->maximum(), 247);
        QCOMPARE(child<QScrollBar>(&w, "ScrollBar1")->value(), 20);
        QCOMPARE(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position(), double(Marker + Offset));
        QCOMPARE(child<QLabel>(&w, "Label8")->text(), QString("11300MHz"));
        QCOMPARE(child<QLabel>(&w, "Label9")->text(), QString("45.3 dBuV "));
        QCOMPARE(f.status(), QString());
        QVERIFY(f.isEnabled() && child<QComboBox>(&f, "ComboBox1")->isEnabled());
        QVERIFY(rig.boxes.texts.isEmpty());

        // The marker follows the scroll bar point by point.
        child<QScrollBar>(&w, "ScrollBar1")->setValue(3);
        QCOMPARE(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position(), 1012.0 + Offset);
        QCOMPARE(child<QLabel>(&w, "Label8")->text(), QString("10762MHz"));
    }

    // A pick from the list reads its record; text typed into the edit field
    // never does, though Qt then selects the entry that the text names.
    void onlyAPickFromTheListReads_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("pick in the popup") << "popup" << QByteArray("MS07\r");
        QTest::newRow("arrow key") << "arrow" << QByteArray("MS07\r");
        QTest::newRow("07 and Enter") << "enter" << QByteArray();
        QTest::newRow("07 and the focus moved on") << "tab" << QByteArray();
    }

    void onlyAPickFromTheListReads()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        AppRig rig;
        setSatRecord(rig, satFixture());
        windows::TForm1 &f = *rig.form1;
        rig.chooseSat();
        f.activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus check below and the later Tab row need the window activated first.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(QApplication::focusWidget(), child<QComboBox>(&f, "ComboBox1"));
        // Position 00 is current to begin with, so going to 07 is a real change in every row,
        // including those where it is typed.
        QCOMPARE(child<QComboBox>(&f, "ComboBox1")->currentText(), QString("00"));
        rig.instrument->clearLogs();
        QComboBox *list = child<QComboBox>(&f, "ComboBox1");
        const int index = list->findText("07");
        if (action == "popup") {
            QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
            QAbstractItemView *view = list->view();
            QTRY_VERIFY(view->isVisible());
            // visualRect gives viewport coordinates, so the mouse events must go to the viewport
            // and not to the view itself.
            const QRect item = view->visualRect(view->model()->index(index, 0));
            QTest::mouseMove(view->viewport(), item.center());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        } else if (action == "arrow") {
            // Setting the index from code must not read either: the log is expected to hold MS07
            // alone, so a request for the entry above it would fail the row.
            list->setCurrentIndex(index - 1);
            QTest::keyClick(list, Qt::Key_Down);
        } else {
            // Selects the whole text first, so that the typed digits replace "00" and are not
            // added to it. Both typing rows come through here and differ just in the key that ends
            // the edit.
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(list, "07");
            QCOMPARE(list->currentText(), QString("07"));
            QTest::keyClick(list, action == "enter" ? Qt::Key_Return : Qt::Key_Tab);
        }
        QCOMPARE(rig.instrument->received(), sent);
        // The trace is still empty if nothing was requested, since the mode switch alone draws no
        // points. After a read it has all 248 points of the fixture.
        QCOMPARE(rig.satTrace().Count(), sent.isEmpty() ? 0 : 248);
        if (action == "tab")
            QVERIFY(QApplication::focusWidget() != list);
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    // With the cursor off, a read still moves the hidden marker and its
    // readouts, and gives the scroll bar back; what is hidden stays hidden.
    void satReadWithCursorOff()
    {
        AppRig rig;
        setSatRecord(rig, satFixture());
        windows::TForm1 &f = *rig.form1;
        windows::TForm2 &w = *rig.form2;
        rig.chooseSat();
        child<QAction>(&w, "Cursor1")->trigger();
        QVERIFY(!child<QScrollBar>(&w, "ScrollBar1")->isEnabled());
        AppRig::pick(f, "07");
        QCOMPARE(child<QScrollBar>(&w, "ScrollBar1")->value(), 20);
        QVERIFY(child<QScrollBar>(&w, "ScrollBar1")->isEnabled());
        QCOMPARE(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position(), double(Marker + Offset));
        QCOMPARE(child<QLabel>(&w, "Label8")->text(), QString("11300MHz"));
        QCOMPARE(child<QLabel>(&w, "Label9")->text(), QString("45.3 dBuV "));
        QVERIFY(!child<QAction>(&w, "Cursor1")->isChecked());
        QVERIFY(!child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Visible());
        // isHidden tells whether the label itself was hidden. A negated isVisible would also be
        // true for a label whose window isn't on the screen.
        QVERIFY(child<QLabel>(&w, "Label7")->isHidden() && child<QLabel>(&w, "Label8")->isHidden()
                && child<QLabel>(&w, "Label9")->isHidden());
    }

    // With the cursor off, only a read that moves the scroll position gives the
    // scroll bar back.
    void satReadWithCursorOffMovesTheScrollBar_data()
    {
        QTest::addColumn<int>("markerPoints");
        QTest::addColumn<int>("scrollBefore");
        QTest::addColumn<int>("scrollAfter");
        QTest::addColumn<bool>("enabled");
        // In these rows the bar starts at 0 and point 20 matches, so it moves to 20; it starts at
        // 5 without a match, so it goes back to 0; or it is at 0 without a match and stays there.
        // Only the last leaves it disabled.
        QTest::newRow("marker search moves it from 0") << 2 << 0 << 20 << true;
        QTest::newRow("reset moves it back to 0") << 247 << 5 << 0 << true;
        QTest::newRow("nothing moves it") << 247 << 0 << 0 << false;
    }

    void satReadWithCursorOffMovesTheScrollBar()
    {
        QFETCH(int, markerPoints);
        QFETCH(int, scrollBefore);
        QFETCH(int, scrollAfter);
        QFETCH(bool, enabled);
        AppRig rig;
        setSatRecord(rig, satFixture(markerPoints));
        windows::TForm1 &f = *rig.form1;
        windows::TForm2 &w = *rig.form2;
        auto *scrollBar = child<QScrollBar>(&w, "ScrollBar1");
        rig.chooseSat();
        // A first read with the cursor still on gives the scroll bar its range of 0 to 247.
        // QScrollBar clamps values to its range, so a start value of 5 can be set only after that.
        AppRig::pick(f, "07");
        scrollBar->setValue(scrollBefore);
        // Switched off after the start value is set, so that the bar is known to be disabled, and
        // at the right place, when the second read begins.
        child<QAction>(&w, "Cursor1")->trigger();
        QVERIFY(!scrollBar->isEnabled());
        AppRig::pick(f, "07");
        QCOMPARE(scrollBar->value(), scrollAfter);
        QCOMPARE(scrollBar->isEnabled(), enabled);
        QVERIFY(!child<QAction>(&w, "Cursor1")->isChecked());
        QVERIFY(!child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Visible());
    }

    void markerWithoutMatch_data()
    {
        QTest::addColumn<int>("scrollBefore");
        QTest::newRow("scroll bar elsewhere") << 5;
        QTest::newRow("scroll bar already at 0") << 0;
    }

    void markerWithoutMatch()
    {
        QFETCH(int, scrollBefore);
        AppRig rig;
        setSatRecord(rig, satFixture(247));
        windows::TForm1 &f = *rig.form1;
        windows::TForm2 &w = *rig.form2;
        rig.chooseSat();
        AppRig::pick(f, "07");
        QCOMPARE(child<QScrollBar>(&w, "ScrollBar1")->value(), 0);
        child<QScrollBar>(&w, "ScrollBar1")->setValue(scrollBefore);
        // Plants a text that no read would produce, to show whether the level readout is written
        // again. It has to come after setValue, because moving the bar updates the readouts and
        // would overwrite it.
        child<QLabel>(&w, "Label9")->setText("before");
        AppRig::pick(f, "07");
        QCOMPARE(child<QScrollBar>(&w, "ScrollBar1")->value(), 0);
        if (scrollBefore != 0) {
            // Moving the scroll bar to 0 put the marker on point 0.
            QCOMPARE(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position(), 1000.0 + Offset);
            QCOMPARE(child<QLabel>(&w, "Label8")->text(), QString("10750MHz"));
            QCOMPARE(child<QLabel>(&w, "Label9")->text(), QString("35.0 dBuV "));
        } else {
            // With the bar already at 0 nothing moves, so the marker is placed at the record's own
            // marker frequency, 1550 + 9750 = 11300. No point belongs to it, hence the level label
            // keeps its earlier text.
            QCOMPARE(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position(), double(Marker + Offset));
            QCOMPARE(child<QLabel>(&w, "Label8")->text(), QString("11300MHz"));
            QCOMPARE(child<QLabel>(&w, "Label9")->text(), QString("before"));
        }
    }

    void tvRecord()
    {
        AppRig rig;
        rig.instrument->withEngine([&](sim::Engine &e) { e.setRecord(sim::Mode::Tv, Position, tvFixture()); });
        windows::TForm1 &f = *rig.form1;
        rig.chooseTv();
        rig.instrument->clearLogs();
        AppRig::pick(f, "07");
        QCOMPARE(rig.instrument->received(), QByteArray("MS07\r"));
        windows::TForm4 &w = *rig.form4;
        QVERIFY(w.isVisible());
        QCOMPARE(child<chart::Tsp_XYPlot>(&w, "sp_XYPlotSpec1")->BottomAxis()->Caption(),
                 QString("Memory: 7  Atten: 10dB  SPAN:   8MHz  VBW: 10KHz  RBW: 1MHz  "));
        QCOMPARE(child<chart::Tsp_XYLine>(&w, "sp_XYLine1")->Count(), 248);
        // The stored position 180 of the last point is plotted at 9.0, a twentieth of it.
        QCOMPARE(child<chart::Tsp_XYLine>(&w, "sp_XYLine1")->GetX(247), 9.0);
        // The stored 300 is 30.0 dB, and the plotted level is higher by the fixture's attenuation
        // of 10 dB. Point 49 gives 34.9 + 10 = 44.9 in the same way.
        QCOMPARE(child<chart::Tsp_XYLine>(&w, "sp_XYLine1")->GetY(0), 40.0);
        QCOMPARE(child<chart::Tsp_XYLine>(&w, "sp_XYLine1")->GetY(49), 44.9);
        QCOMPARE(f.status(), QString());
        QVERIFY(f.isEnabled() && child<QComboBox>(&f, "ComboBox1")->isEnabled());
        // The SAT window is not touched by a TV read.
        QVERIFY(!rig.form2->isVisible());
        QCOMPARE(rig.satTrace().Count(), 0);
    }

    void tvReadLeavesTheSatWindowAlone()
    {
        AppRig rig;
        rig.instrument->withEngine([&](sim::Engine &e) {
            e.setRecord(sim::Mode::Sat, Position, satFixture());
            e.setRecord(sim::Mode::Tv, Position, tvFixture());
        });
        windows::TForm1 &f = *rig.form1;
        windows::TForm2 &w = *rig.form2;
        // Puts what the SAT window shows into a list of strings, so that two moments can be
        // compared at once and a mismatch names the item that changed. The trace is left out
        // because the mode switch empties it.
        auto satWindow = [&w] {
            QStringList state{w.windowTitle(), child<chart::Tsp_XYPlot>(&w, "sp_XYPlotSpec")->TopAxis()->Caption()};
            for (const char *name :
                 {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9"}) {
                const QLabel *label = child<QLabel>(&w, name);
                state << label->text() + (label->isVisible() ? " shown" : " hidden");
            }
            state << QString("scroll bar %1..%2 at %3, %4")
                         .arg(child<QScrollBar>(&w, "ScrollBar1")->minimum())
                         .arg(child<QScrollBar>(&w, "ScrollBar1")->maximum())
                         .arg(child<QScrollBar>(&w, "ScrollBar1")->value())
                         .arg(child<QScrollBar>(&w, "ScrollBar1")->isEnabled() ? "enabled" : "disabled");
            state << QString("marker at %1, %2")
                         .arg(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position(), 0, 'f', 1)
                         .arg(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Visible() ? "shown" : "hidden");
            state << (w.isVisible() ? "window shown" : "window hidden");
            return state;
        };
        rig.chooseSat();
        AppRig::pick(f, "07");
        // Makes sure that the snapshot is taken with the marker on point 20 and not in the state
        // of a window that has never shown a record. Otherwise an unwanted reset could go
        // unnoticed.
        QCOMPARE(child<QScrollBar>(&w, "ScrollBar1")->value(), 20);
        const QStringList afterSatRead = satWindow();

        rig.chooseTv();
        AppRig::pick(f, "07");
        QCOMPARE(rig.tvTrace().Count(), 248);
        QVERIFY(rig.boxes.texts.isEmpty());
        QCOMPARE(satWindow(), afterSatRead);
        // Only the mode switch touched the SAT trace: it emptied it.
        QCOMPARE(rig.satTrace().Count(), 0);
    }

    void failedReadKeepsTheRecordShown_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QString>("fault");
        QTest::newRow("SAT silent") << true << "silent";
        QTest::newRow("SAT malformed") << true << "malformed";
        QTest::newRow("SAT only line ends") << true << "lineends";
        QTest::newRow("SAT unplugged mid-record") << true << "unplug";
        // The simulator stops after 2918 bytes, so a record that lacks just its last byte must be
        // refused like any other broken one.
        QTest::newRow("SAT one byte short of 2919") << true << "short";
        QTest::newRow("TV malformed") << false << "malformed";
    }

    void failedReadKeepsTheRecordShown()
    {
        QFETCH(bool, sat);
        QFETCH(QString, fault);
        AppRig rig;
        rig.instrument->withEngine([&](sim::Engine &e) {
            e.setRecord(sim::Mode::Sat, Position, satFixture());
            e.setRecord(sim::Mode::Tv, Position, tvFixture());
        });
        windows::TForm1 &f = *rig.form1;
        sat ? rig.chooseSat() : rig.chooseTv();
        // This read succeeds, as the faults are set later. It provides the record whose caption,
        // trace and labels must survive the failure.
        AppRig::pick(f, "07");
        chart::Tsp_XYPlot *chart = sat ? child<chart::Tsp_XYPlot>(rig.form2.get(), "sp_XYPlotSpec")
                                       : child<chart::Tsp_XYPlot>(rig.form4.get(), "sp_XYPlotSpec1");
        chart::Tsp_XYLine &trace = sat ? rig.satTrace() : rig.tvTrace();
        const QString caption = sat ? chart->TopAxis()->Caption() : chart->BottomAxis()->Caption();
        const double firstY = trace.GetY(0);
        const QString label4 = child<QLabel>(rig.form2.get(), "Label4")->text();

        // Each row switches on one fault. For the numeric settings -1 means off, and it is also
        // the value used to end the unplug fault in a later test.
        rig.setFaults([&](sim::Faults &x) {
            x.silent = fault == "silent";
            x.malformedPointGroup = fault == "malformed" ? 5 : -1;
            x.recordLineEndsOnly = fault == "lineends";
            x.unplugAfterBytes = fault == "unplug" ? 1000 : -1;
            x.stopAfterBytes = fault == "short" ? 2918 : -1;
        });
        // The failure steps in their order: the box while the main window is
        // still disabled and still says what it was doing, then the empty
        // status line, then the window enabled.
        QStringList atTheBox;
        rig.boxes.onMessage
            = [&](const QString &) { atTheBox << (f.isEnabled() ? "enabled" : "disabled") << f.status(); };
        const QComboBox *list = child<QComboBox>(&f, "ComboBox1");
        // Picks an entry other than 07, so that a caption changed too early would name a different
        // memory and be noticed.
        AppRig::pick(f, list->itemText(0) == "07" ? list->itemText(1) : list->itemText(0));
        // Two strings are added for each box, so the comparison also fails if a second box comes
        // up.
        QCOMPARE(atTheBox,
                 (QStringList{"disabled", sat ? "Reading instrument..." : "Retrieving data from instrument"}));

        const QString failure = sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode";
        // Also a line that went away mid-read gives the one box: the port
        // stays open, as a handle to a vanished device does, until a search.
        QCOMPARE(rig.boxes.texts, QStringList{failure});
        QCOMPARE(f.instrument().link().portOpen(), true);
        QCOMPARE(sat ? chart->TopAxis()->Caption() : chart->BottomAxis()->Caption(), caption);
        QCOMPARE(trace.Count(), 248);
        QCOMPARE(trace.GetY(0), firstY);
        // Read from the SAT window in the TV row too, where it shows that a failed TV read leaves
        // that window's labels alone.
        QCOMPARE(child<QLabel>(rig.form2.get(), "Label4")->text(), label4);
        QCOMPARE(f.status(), QString());
        QVERIFY(f.isEnabled() && child<QComboBox>(&f, "ComboBox1")->isEnabled());
        QVERIFY((sat ? static_cast<QWidget *>(rig.form2.get()) : rig.form4.get())->isVisible());
    }

    void windowClosedDuringTheReadIsShownAgain()
    {
        AppRig rig;
        setSatRecord(rig, satFixture());
        windows::TForm1 &f = *rig.form1;
        rig.chooseSat();
        // Has to be started before the pick, which returns only when the read is over. The close
        // runs 30 ms later, from the event loop that the read keeps going while it waits.
        QTimer::singleShot(30, rig.form2.get(), [&] { rig.form2->close(); });
        AppRig::pick(f, "07");
        QVERIFY(rig.form2->isVisible());
        QCOMPARE(rig.satTrace().Count(), 248);
        QVERIFY(f.isEnabled());
    }

    // A meter that answers, at the terminator and of the right length, with a
    // record it was never asked for, and then with its own answer: the window
    // shows the stand-in, as nothing tells them apart on a line in step. Once
    // the own answer has come the window says so and saves nothing of that
    // record; read again, the position is confirmed by a second reading.
    void recordWhoseOwnAnswerComesLater_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("standIn");
        QTest::newRow("SAT") << true << "05" << "07" << 33;
        QTest::newRow("TV") << false << "03" << "04" << 61;
    }

    void recordWhoseOwnAnswerComesLater()
    {
        QFETCH(bool, sat);
        QFETCH(QString, before);
        QFETCH(QString, entry);
        QFETCH(int, standIn);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        QMainWindow *window = sat ? static_cast<QMainWindow *>(rig.form2.get()) : rig.form4.get();
        ScriptedDialogs &dialogs = rig.dialogs;
        // Returns the levels as drawn. They are on X in the SAT trace and on Y in the TV trace.
        const auto shownLevels = [&] {
            const chart::Tsp_XYLine &trace = sat ? rig.satTrace() : rig.tvTrace();
            QList<double> levels;
            for (int i = 0; i < trace.Count(); ++i)
                levels << (sat ? trace.GetX(i) : trace.GetY(i));
            return levels;
        };
        // Decodes a position straight from the simulator's memory, giving the levels that the
        // window should show for it. The result is cut to the number of points drawn so that the
        // lists have equal length.
        const auto storedLevels = [&](int position) {
            QByteArray text;
            rig.instrument->withEngine(
                [&](sim::Engine &e) { text = e.memory(sat ? sim::Mode::Sat : sim::Mode::Tv).record(position); });
            const auto levels
                = sat ? protocol::decodeSatRecord(text)->LevelValues : protocol::decodeTvRecord(text)->LevelValues;
            return QList<double>(levels.cbegin(), levels.cbegin() + protocol::PointCount);
        };
        sat ? rig.chooseSat() : rig.chooseTv();
        AppRig::pick(f, before);
        rig.setFaults([&](sim::Faults &x) {
            x.copyFirstMs = 1500;
            x.copyFirstCount = 1;
            x.copyOfPosition = standIn;
        });
        rig.instrument->clearLogs();
        AppRig::pick(f, entry);
        QCOMPARE(rig.instrument->received(), "MS" + entry.toLatin1() + "\r");
        QCOMPARE(shownLevels(), storedLevels(standIn));
        QVERIFY(rig.boxes.texts.isEmpty());
        const QString told = QString("The record shown as memory %1 may be another position's: the meter sent an "
                                     "answer that was not asked for. Read memory %1 again before saving it.")
                                 .arg(entry);
        QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.texts, QStringList{told}, 3000);

        QTemporaryDir saved;
        // Answers are ready for all three dialogs, so a save that was wrongly let through would
        // leave a file in the directory and be caught below.
        dialogs.answers = {saved.filePath("shown.svg"), saved.filePath("shown.csv"), saved.filePath("shown.xlsx")};
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        // Nor does it go into the overlay, whose files it would be part of.
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        // One box came with the late answer, and the four key presses, for the picture, the two
        // exports and the overlay, each add the same text.
        QCOMPARE(rig.boxes.texts, QStringList(5, told));
        QVERIFY(dialogs.suggested.isEmpty());
        QVERIFY(QDir(saved.path()).isEmpty());
        QVERIFY(!window->findChild<windows::OverlayWindow *>());

        rig.boxes.texts.clear();
        rig.instrument->clearLogs();
        AppRig::pick(f, entry);
        // The doubtful position is requested twice by a single pick: once for the record and once
        // for the reading that confirms it.
        QCOMPARE(rig.instrument->received(), "MS" + entry.toLatin1() + "\rMS" + entry.toLatin1() + "\r");
        QCOMPARE(shownLevels(), storedLevels(entry.toInt()));
        // Replaces the three answers that were never used; otherwise the export would take the
        // first of them as its file name.
        dialogs.answers = {saved.filePath("own.csv")};
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(QFile::exists(saved.filePath("own.csv")));
        QVERIFY(rig.boxes.texts.isEmpty());
    }

    void unpluggedTvReadThenSearchFindsItAgain()
    {
        AppRig rig;
        rig.instrument->withEngine([&](sim::Engine &e) { e.setRecord(sim::Mode::Tv, Position, tvFixture()); });
        windows::TForm1 &f = *rig.form1;
        rig.chooseTv();
        rig.setFaults([](sim::Faults &x) { x.unplugAfterBytes = 500; });
        AppRig::pick(f, "07");
        QCOMPARE(rig.boxes.texts, QStringList{"ERROR Reading TV-mode"});
        QVERIFY(f.isEnabled());
        // Later ticks and the idle loop do nothing harmful, and keep no core busy.
        const double cpuMs = processorMsWhileWaiting(1000);
        // Allows at most a fifth of one core during the second of waiting, which a loop that keeps
        // polling the vanished port would exceed.
        QVERIFY2(cpuMs < 200, qPrintable(QString::number(cpuMs)));
        QCOMPARE(rig.boxes.texts.size(), 1);
        // Cleared before the instrument is plugged in again, so that the coming directory and
        // record reads are not cut off after 500 bytes as well.
        rig.setFaults([](sim::Faults &x) { x.unplugAfterBytes = -1; });
        QVERIFY(rig.instrument->replug());
        rig.boxes.texts.clear();
        child<QAction>(&f, "Search1")->trigger();
        QCOMPARE(f.status(), QString());
        QVERIFY(f.instrument().link().portOpen());
        QVERIFY(child<QComboBox>(&f, "ComboBox1")->count() > 0);
        QVERIFY(rig.boxes.texts.isEmpty());
        // A full record after the search shows that nothing of the broken read is left on the line
        // or in the decoder.
        AppRig::pick(f, "07");
        QCOMPARE(rig.tvTrace().Count(), 248);
    }
};

// In a program that uses Qt Widgets this creates a QApplication, which the windows need. The moc
// file is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestAppRecords)
#include "tst_app_records.moc"
