#pragma once

#include "chart/xyplot.h"
#include "serial/timing.h"
#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/checktimes.h"
#include "support/child.h"
#include "support/scripteddialogs.h"
#include "support/shorttimings.h"
#include "support/siminstrument_fixture.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <memory>

// A main window alone on the ports of a fixture.
struct MainWindowOn
{
    explicit MainWindowOn(SimInstrumentFixture &ports, const serial::Timings &timings = {})
        : session(timings, ports.table(), boxes)
        , form(session, boxes, dialogs)
    {}

    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    session::InstrumentSession session;
    windows::TForm1 form;
};

// The three windows on a simulated instrument at COM1, made in the program's
// order and sharing scripted file dialogs, with the fixed waits of the mode
// switches shortened unless the test needs them real.
class AppRig
{
public:
    explicit AppRig(bool realWaits = false, const sim::Config &config = shortSwitch())
        : AppRig(realWaits ? serial::Timings{} : shortSwitchTimings(), config)
    {}

    AppRig(const serial::Timings &timings, const sim::Config &config)
    {
        instrument = &ports.add(1, config);
        session = std::make_unique<session::InstrumentSession>(timings, ports.table(), boxes);
        makeWindows();
    }

    // On a port and a pacer of the caller's (no instrument of the fixture's).
    AppRig(const serial::Timings &timings, std::unique_ptr<serial::Port> port, serial::Pacer &pacer)
    {
        session = std::make_unique<session::InstrumentSession>(timings, std::move(port), boxes, pacer);
        makeWindows();
    }

    void makeWindows()
    {
        form1 = std::make_unique<windows::TForm1>(*session, boxes, dialogs);
        form2 = std::make_unique<windows::TForm2>(boxes, dialogs);
        form4 = std::make_unique<windows::TForm4>(boxes, dialogs);
        form4->setMainWindow(form1.get());
        form1->setChartWindows(*form2, *form4);
        form1->FormCreate();
    }

    ~AppRig()
    {
        // The same order as the program's: the chart windows go first.
        form4.reset();
        form2.reset();
        form1.reset();
        session.reset();
    }

    static sim::Config shortSwitch()
    {
        sim::Config c;
        c.switchMs = 50;
        return c;
    }

    void setFaults(const std::function<void(sim::Faults &)> &change)
    {
        sim::Faults f = instrument->faults();
        change(f);
        instrument->setFaults(f);
    }

    // Picks a mode as the user does, with a click on its button.
    void chooseSat() { clickRadio(child<QRadioButton>(form1.get(), "RadioButton1")); }
    void chooseTv() { clickRadio(child<QRadioButton>(form1.get(), "RadioButton2")); }

    // A click on the button's round indicator, which lies at its left end.
    static void clickRadio(QRadioButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Picks an entry of the main window's list as a user does, with the arrow
    // key from the entry next to it; the change reads the record.
    static void pick(windows::TForm1 &f, const QString &entry)
    {
        QComboBox *list = child<QComboBox>(&f, "ComboBox1");
        const int index = list->findText(entry);
        QVERIFY(index >= 0 && list->count() > 1);
        list->setCurrentIndex(index > 0 ? index - 1 : 1);
        QTest::keyClick(list, index > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    serial::Link &link() { return session->link(); }
    chart::Tsp_XYLine &satTrace() { return *child<chart::Tsp_XYLine>(form2.get(), "sp_XYLine1"); }
    chart::Tsp_XYLine &tvTrace() { return *child<chart::Tsp_XYLine>(form4.get(), "sp_XYLine1"); }

    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    SimInstrumentFixture ports;
    sim::SimulatedInstrument *instrument = nullptr;
    std::unique_ptr<session::InstrumentSession> session;
    std::unique_ptr<windows::TForm1> form1;
    std::unique_ptr<windows::TForm2> form2;
    std::unique_ptr<windows::TForm4> form4;
};
