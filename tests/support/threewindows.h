/*
 * Builds and shows three windows that share one box recorder and one set of scripted dialogs, then
 * finds a window or its chart by name.
 */
#pragma once

#include "chart/xyplot.h"
#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/child.h"
#include "support/scripteddialogs.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QTest>

// The three windows as the program makes them, on a port table without ports.
struct ThreeWindows
{
    ThreeWindows()
    {
        for (QWidget *w :
             {static_cast<QWidget *>(&form1), static_cast<QWidget *>(&form2), static_cast<QWidget *>(&form4)}) {
            // Each window must be exposed before the next is shown; a timeout ends the whole test
            // program, since qFatal aborts.
            w->show();
            if (!QTest::qWaitForWindowExposed(w))
                qFatal("%s not shown", qPrintable(w->windowTitle()));
        }
    }

    QWidget *window(const QString &name)
    {
        if (name == QLatin1String("Form1"))
            return &form1;
        return name == QLatin1String("Form2") ? static_cast<QWidget *>(&form2) : static_cast<QWidget *>(&form4);
    }

    // Any name but "Form2", even "Form1", looks in form4.
    chart::Tsp_XYPlot *chart(const QString &name)
    {
        return name == QLatin1String("Form2") ? child<chart::Tsp_XYPlot>(&form2, "sp_XYPlotSpec")
                                              : child<chart::Tsp_XYPlot>(&form4, "sp_XYPlotSpec1");
    }

    // Members are built in this order and destroyed in reverse, so what the windows are handed
    // here outlives them.
    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    session::InstrumentSession session{serial::Timings{}, [](int) { return QString(); }, boxes};
    windows::TForm1 form1{session, boxes, dialogs};
    windows::TForm2 form2{boxes, dialogs};
    windows::TForm4 form4{boxes, dialogs};
};
