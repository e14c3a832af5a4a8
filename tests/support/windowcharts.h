#pragma once

#include "chart/xyplot.h"
#include "files/reference.h"
#include "protocol/views.h"
#include "render/charts.h"
#include "sim/memory.h"

#include <QDateTime>

#include <memory>
#include <optional>

// A chart of a record window, built and filled as the window does it, off the screen:
// SAT position 05 or TV position 03 of the simulated meter, at a given size.
struct WindowChart
{
    enum Kind { Sat, Tv };
    struct Options
    {
        bool grid = false;
        bool thick = false;
        bool reference = false; // another record of the mode under the trace, with the legend
    };

    WindowChart(Kind kind, QSize size, Options options)
    {
        const QDateTime time(QDate(2026, 12, 24), QTime(11, 30));
        if (kind == Sat) {
            const render::SatChart chart = render::makeSatChart(nullptr, series.get());
            plot.reset(chart.plot);
            render::applyGrid(chart, options.grid);
            render::applyThick(chart, options.thick);
            render::showSatRecord(chart, *protocol::satView(5, sim::defaultSatMemory().record(5), time));
            if (options.reference) {
                reference = files::referenceOf(*protocol::satView(2, sim::defaultSatMemory().record(2), time));
                render::showReference(chart.trace, chart.reference, &*reference, QStringLiteral("Memory 05"));
            }
            marker = chart.marker;
        } else {
            const render::TvChart chart = render::makeTvChart(nullptr, series.get());
            plot.reset(chart.plot);
            render::showTvRecord(chart, *protocol::tvView(3, sim::defaultTvMemory().record(3), time));
            if (options.reference) {
                reference = files::referenceOf(*protocol::tvView(4, sim::defaultTvMemory().record(4), time));
                render::showReference(chart.trace, chart.reference, &*reference, QStringLiteral("Memory 03"));
            }
        }
        plot->resize(size);
    }
    ~WindowChart()
    {
        // The series go before their plot.
        series.reset();
    }
    WindowChart(const WindowChart &) = delete;
    WindowChart &operator=(const WindowChart &) = delete;

    std::unique_ptr<QObject> series = std::make_unique<QObject>();
    std::unique_ptr<chart::Tsp_XYPlot> plot;
    chart::Tsp_LineMarker *marker = nullptr;
    std::optional<protocol::ReferenceTrace> reference;
};
