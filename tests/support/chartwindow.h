#pragma once

#include "chart/xyplot.h"
#include "protocol/views.h"
#include "sim/memory.h"
#include "support/boxrecorder.h"
#include "support/scripteddialogs.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QDateTime>
#include <QTest>

#include <functional>
#include <memory>
#include <type_traits>

// A chart window, "Spec-Memory" (`windows::TForm2`) or "TV" (`windows::TForm4`),
// on boxes and file dialogs of its own, shown once `prepare` has run on it.
template<typename Form>
struct ChartWindowFixture
{
    explicit ChartWindowFixture(const std::function<void(Form &)> &prepare = {})
        : form(std::make_unique<Form>(boxes, dialogs))
    {
        if (prepare)
            prepare(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    chart::Tsp_XYPlot *chart() const { return form->template findChild<chart::Tsp_XYPlot *>(); }
    // The record at position 05 (SAT) or 03 (TV) of the simulated instrument, as a read shows it.
    auto showRecord()
    {
        if constexpr (std::is_same_v<Form, windows::TForm2>) {
            protocol::SatView view
                = *protocol::satView(5, sim::defaultSatMemory().record(5), QDateTime::currentDateTime());
            form->showRecord(view);
            return view;
        } else {
            protocol::TvView view
                = *protocol::tvView(3, sim::defaultTvMemory().record(3), QDateTime::currentDateTime());
            form->showRecord(view);
            return view;
        }
    }
    // The window active, so that its shortcuts work.
    void activate()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    QStringList &messages = boxes.texts;
    std::unique_ptr<Form> form;
};
