#pragma once

#include "windows/messagebox.h"

#include <QStringList>

// Records every message box instead of showing it.
class BoxRecorder
{
public:
    BoxRecorder()
    {
        setMessageBoxHook([this](const QString &text, const QString &) { texts << text; });
    }
    ~BoxRecorder() { setMessageBoxHook({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QStringList texts;
};

#include "app/form1.h"
#include "serial/timing.h"
#include "support/siminstrument_fixture.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <memory>

// Timers never fire early, and a busy machine makes them late: every time
// must reach its figure, and the earliest of them must lie close to it.
inline void checkTimes(const char *what, const QList<qint64> &times, int expectedMs)
{
    QString seen;
    for (qint64 t : times)
        seen += QString::number(t) + u' ';
    const QByteArray message = QByteArray(what) + ": " + seen.toLatin1() + "ms, expected " + QByteArray::number(expectedMs);
    QVERIFY2(!times.isEmpty(), message.constData());
    const qint64 earliest = *std::min_element(times.cbegin(), times.cend());
    QVERIFY2(earliest >= expectedMs - 5 && earliest <= expectedMs + 40, message.constData());
}

// The three windows on a simulated instrument at COM1, with the fixed waits of
// the mode switches shortened unless the test needs them real.
class AppRig
{
public:
    explicit AppRig(bool realWaits = false, const sim::Config &config = shortSwitch())
    {
        if (!realWaits) {
            serial::FixedWaits &w = serial::fixedWaits();
            w.satSwitchMs = 150;
            w.tvSwitchMs = 75;
            w.settleMs = 20;
        }
        instrument = &ports.add(1, config);
        form1 = std::make_unique<TForm1>();
        form1->FormCreate();
        form2 = std::make_unique<TForm2>(form1->sp_XYLine1);
        form4 = std::make_unique<TForm4>();
        form4->setMainWindow(form1.get());
        form1->setChartWindows(form2.get(), form4.get());
    }

    ~AppRig()
    {
        // The same order as the program's: the chart windows go first.
        form4.reset();
        form2.reset();
        form1.reset();
        serial::fixedWaits() = serial::FixedWaits{};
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
    void chooseSat() { clickRadio(form1->RadioButton1); }
    void chooseTv() { clickRadio(form1->RadioButton2); }

    // A click on the button's round indicator, which lies at its left end.
    static void clickRadio(QRadioButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    BoxRecorder boxes;
    SimInstrumentFixture ports;
    sim::SimulatedInstrument *instrument = nullptr;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm4> form4;
};
