#pragma once

#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

// The three windows with no serial port at all, and file dialogs of the test's own.
template<typename Dialogs>
struct OfflineWindows
{
    OfflineWindows()
        : session(
              {}, [](int) { return QString(); }, boxes)
        , form1(session, boxes)
        , form2(boxes)
        , form4(boxes)
    {
        form1.FormCreate();
        form4.setMainWindow(&form1);
        form1.setChartWindows(&form2, &form4);
        form1.setFileDialogs(dialogs);
        form2.setFileDialogs(dialogs);
        form4.setFileDialogs(dialogs);
    }

    Dialogs dialogs;
    BoxRecorder boxes;
    session::InstrumentSession session;
    windows::TForm1 form1;
    windows::TForm2 form2;
    windows::TForm4 form4;
};
