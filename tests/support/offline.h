/*
 * Wires three windows to one session, box recorder and set of scripted dialogs.
 */
#pragma once

#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/scripteddialogs.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

// The three windows with no serial port at all, on scripted file dialogs.
struct OfflineWindows
{
    // The lookup gives every port number an empty name, which reads as missing.
    OfflineWindows()
        : session(
              {}, [](int) { return QString(); }, boxes)
        , form1(session, boxes, dialogs)
        , form2(boxes, dialogs)
        , form4(boxes, dialogs)
    {
        // The windows refer to each other, so they are linked once all exist.
        form4.setMainWindow(&form1);
        form1.setChartWindows(form2, form4);
        form1.FormCreate();
    }

    // Members are built in this order, so what the session and windows take comes first and is
    // destroyed last.
    ScriptedDialogs dialogs;
    BoxRecorder boxes;
    session::InstrumentSession session;
    windows::TForm1 form1;
    windows::TForm2 form2;
    windows::TForm4 form4;
};
