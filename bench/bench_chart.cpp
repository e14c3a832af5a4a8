/*
 * Times how long the program's charts take to repaint at 1920x1080, next to Qt Charts drawing the
 * same traces and to a floor that only fills the image and draws plain polylines. Three cases are
 * set up: one trace, a trace with a reference, and eight overlaid traces. Each contender is a
 * lambda that msPerCall() runs many times, and all but the marker repaint draw into one shared
 * image. Data, windows and charts are built before the first timing, so that only drawing is
 * measured. The medians are printed beside their targets, but a missed target does not change the
 * exit code; only a reference that is not drawn ends the run with 1.
 */
#include "bench.h"
#include "chart/xyplot.h"
#include "files/recorddata.h"
#include "files/reference.h"
#include "protocol/views.h"
#include "render/charts.h"
#include "windows/filedialogs.h"
#include "windows/form2.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kPoints = 248;
// An odd count gives median() a true middle value: v[9 / 2] is v[4], the fifth of nine.
constexpr int kRuns = 9;
const QSize kSize(1920, 1080);

// Mean milliseconds per call over `rounds` calls, after a few calls of warm-up.
double msPerCall(int rounds, const std::function<void(int)> &work)
{
    // These calls are not timed, which keeps the costs of a first call out of the mean.
    for (int i = 0; i < 3; ++i)
        work(i);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work(i);
    // Nanoseconds to milliseconds, then per call: 400,000,000 ns over 200 rounds are 400 ms, or 2
    // ms a call.
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

// One chart's figures over the runs: ours, the floor's and Qt Charts', and our ratios to the two.
struct Figures
{
    // The five lists grow together, one value each per run.
    std::vector<double> ours, floor, charts, toCharts, toFloor;

    // Qt Charts, four times slower or more, gets a quarter of the rounds.
    void measure(int rounds, const std::function<void(int)> &oursWork, const std::function<void(int)> &floorWork,
                 const std::function<void(int)> &chartsWork)
    {
        const double o = msPerCall(rounds, oursWork);
        const double f = msPerCall(rounds, floorWork);
        // An integer division, so rounds must be at least 4 to leave a call to time: 200 gives 50
        // and 100 gives 25.
        const double c = msPerCall(rounds / 4, chartsWork);
        ours.push_back(o);
        floor.push_back(f);
        charts.push_back(c);
        toCharts.push_back(o / c);
        toFloor.push_back(o / f);
    }
};
}

int main(int argc, char **argv)
{
    // Qt picks its platform while the application object is made, so a later call would have no
    // effect.
    offscreenUnlessChosen();
    QApplication app(argc, argv);

    std::vector<double> freqs(kPoints), levels(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // Frequencies run from 950 to 950 + 247 * 5 = 2185. The levels stay within 55 plus or
        // minus 18, so from 37 to 73, inside the 30 to 90 of the Qt Charts axis.
        freqs[size_t(i)] = 950 + i * 5.0;
        levels[size_t(i)] = 55 + 15 * std::sin(i / 12.0) + 3 * std::sin(i * 1.7);
    }
    // The reference: the same span a little lower and shifted, as a later measurement would differ.
    std::vector<double> refLevels(kPoints);
    for (int i = 0; i < kPoints; ++i)
        refLevels[size_t(i)] = 50 + 15 * std::sin((i + 9) / 12.0) + 3 * std::sin(i * 1.3);
    // Each call moves the marker seven points on, so no two calls in a row ask for the same
    // picture. As 7 and 248 share no factor, 248 calls in a row would visit every point once.
    auto markerAt = [&](int i) { return freqs[size_t((i * 7) % kPoints)]; };

    // Swallows messages, so that no modal box can halt the timing. It is declared before the
    // windows that refer to it and so outlives them.
    struct : base::MessageSink
    {
        void message(const QString &, const QString &) override {}
    } noBoxes;
    windows::QtFileDialogs dialogs;
    windows::TForm2 form(noBoxes, dialogs);
    // findChild() gives null for an unknown name and the result is used unchecked, so the object
    // names here must match those in the window.
    chart::Tsp_XYLine &trace = *form.findChild<chart::Tsp_XYLine *>(QStringLiteral("sp_XYLine1"));
    // Levels are passed first, as x, because the SAT chart has the level along the bottom and the
    // frequency down the side.
    trace.AddXYArrays(levels.data(), freqs.data(), kPoints);
    chart::Tsp_XYPlot *plot = form.findChild<chart::Tsp_XYPlot *>(QStringLiteral("sp_XYPlotSpec"));
    chart::Tsp_LineMarker *ourMarker = form.findChild<chart::Tsp_LineMarker *>(QStringLiteral("sp_LineMarker1"));
    // The polylines further down take their pixel positions from this plot's axes, so it gets its
    // full size before they are asked for.
    plot->resize(kSize);

    // Premultiplied ARGB is a format that Qt's raster painter handles fast; sharing one image
    // gives the contenders the same target.
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    auto oursFull = [&](int i) {
        ourMarker->setPosition(markerAt(i));
        QPainter painter(&image);
        plot->paint(painter, QRect(QPoint(0, 0), kSize));
    };
    // Moves the marker as above but asks the plot for its own buffered picture instead of painting
    // into the shared image.
    auto oursMarker = [&](int i) {
        ourMarker->setPosition(markerAt(i));
        plot->bufferedImage();
    };

    // What any picture of this trace costs: the whole image filled once and
    // the 248 points drawn as one polyline across the chart's field.
    QPolygonF polyline(kPoints);
    const chart::AxisMap xMap = plot->axisMap(plot->BottomAxis());
    const chart::AxisMap yMap = plot->axisMap(plot->LeftAxis());
    // The points are converted ahead of time, so the floor is charged for drawing alone. They go
    // through the plot's own axis maps, which gives the line the extent of the real trace.
    for (int i = 0; i < kPoints; ++i)
        polyline[i] = QPointF(xMap.toPixel(levels[size_t(i)]), yMap.toPixel(freqs[size_t(i)]));
    auto floor = [&](int) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(polyline);
    };

    // The same chart with a reference under the trace, set through the window's own path.
    windows::TForm2 refForm(noBoxes, dialogs);
    protocol::SatView refView;
    // Only the levels differ from the first trace; the frequencies are the same.
    for (int i = 0; i < kPoints; ++i) {
        refView.record.FreqValues[size_t(i)] = freqs[size_t(i)];
        refView.record.LevelValues[size_t(i)] = refLevels[size_t(i)];
    }
    refView.memoryNumber = 5;
    refView.downloaded = QDateTime::currentDateTime();
    const protocol::ReferenceTrace reference = files::referenceOf(refView);
    chart::Tsp_XYLine &refTrace = *refForm.findChild<chart::Tsp_XYLine *>(QStringLiteral("sp_XYLine1"));
    refTrace.AddXYArrays(levels.data(), freqs.data(), kPoints);
    render::showReference(&refTrace, refForm.findChild<chart::Tsp_XYLine *>(QStringLiteral("referenceLine")),
                          &reference, QStringLiteral("Memory 05, live"));
    // Without this check, a missing reference would let our chart be timed with one trace against
    // two and look faster than it is.
    if (refForm.findChild<chart::Tsp_XYLine *>(QStringLiteral("referenceLine"))->Count() != kPoints) {
        std::fprintf(stderr, "the reference is not drawn\n");
        return 1;
    }
    chart::Tsp_XYPlot *refPlot = refForm.findChild<chart::Tsp_XYPlot *>(QStringLiteral("sp_XYPlotSpec"));
    chart::Tsp_LineMarker *refMarker = refForm.findChild<chart::Tsp_LineMarker *>(QStringLiteral("sp_LineMarker1"));
    refPlot->resize(kSize);
    auto oursWithReference = [&](int i) {
        refMarker->setPosition(markerAt(i));
        QPainter painter(&image);
        refPlot->paint(painter, QRect(QPoint(0, 0), kSize));
    };
    QPolygonF refPolyline(kPoints);
    // The maps of the plot without a reference serve here too, so both floor lines share one
    // scale.
    for (int i = 0; i < kPoints; ++i)
        refPolyline[i] = QPointF(xMap.toPixel(refLevels[size_t(i)]), yMap.toPixel(freqs[size_t(i)]));
    auto floorTwo = [&](int) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(QPen(Qt::blue, 1));
        // The reference goes first, so that the trace lies on top of it.
        painter.drawPolyline(refPolyline);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(polyline);
    };

    auto *series = new QLineSeries;
    for (int i = 0; i < kPoints; ++i)
        series->append(levels[size_t(i)], freqs[size_t(i)]);
    series->setPen(QPen(Qt::black, 1));
    auto *refSeries = new QLineSeries;
    for (int i = 0; i < kPoints; ++i)
        refSeries->append(refLevels[size_t(i)], freqs[size_t(i)]);
    refSeries->setPen(QPen(QColor(0x30, 0x90, 0xff), 1));
    // The marker is a series of two points here, moved by replacing both.
    auto *marker = new QLineSeries;
    marker->setPen(QPen(Qt::red, 1));
    auto *chart = new QChart; // the view's scene takes it over
    chart->legend()->hide();
    chart->addSeries(marker);
    chart->addSeries(series);
    // Qt Charts with both traces is a chart of its own, so the single-trace figures stay as they were.
    auto *refChart = new QChart;
    refChart->legend()->hide();
    // A series belongs to the chart it is added to, so this chart needs a marker and a trace of
    // its own instead of sharing those above.
    auto *refChartsMarker = new QLineSeries;
    refChartsMarker->setPen(QPen(Qt::red, 1));
    auto *refChartsTrace = new QLineSeries;
    for (int i = 0; i < kPoints; ++i)
        refChartsTrace->append(levels[size_t(i)], freqs[size_t(i)]);
    refChartsTrace->setPen(QPen(Qt::black, 1));
    refChart->addSeries(refChartsMarker);
    // Added before the trace, to lie under it as in our chart.
    refChart->addSeries(refSeries);
    refChart->addSeries(refChartsTrace);
    // The SAT chart's axes: level along the bottom, frequency down the side, both reversed.
    const auto addAxes = [&](QChart *to, const QList<QLineSeries *> &drawn) {
        auto *levelAxis = new QValueAxis;
        // 13 ticks make 12 steps over 60 units, one every 5.
        levelAxis->setRange(30, 90);
        levelAxis->setTickCount(13);
        levelAxis->setReverse(true);
        levelAxis->setGridLineVisible(false);
        auto *freqAxis = new QValueAxis;
        // A margin of 30 at each end: 950 to 2185 becomes 920 to 2215.
        freqAxis->setRange(freqs.front() - 30, freqs.back() + 30);
        freqAxis->setTickCount(17);
        freqAxis->setReverse(true);
        freqAxis->setGridLineVisible(false);
        // An axis must belong to the chart before a series can be attached to it, and so must the
        // series, which is why addAxes() is called after addSeries().
        to->addAxis(levelAxis, Qt::AlignBottom);
        to->addAxis(freqAxis, Qt::AlignLeft);
        for (QLineSeries *s : drawn) {
            s->attachAxis(levelAxis);
            s->attachAxis(freqAxis);
        }
    };
    addAxes(chart, {series, marker});
    addAxes(refChart, {refChartsTrace, refSeries, refChartsMarker});
    QChartView refView2(refChart);
    // Our floor draws with QPainter's default of no antialiasing; smoothed lines here would make
    // Qt Charts do extra work.
    refView2.setRenderHint(QPainter::Antialiasing, false);
    refView2.resize(kSize);
    refView2.show();
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(kSize);
    view.show();
    // Handles the events that showing and resizing have queued, so that they do not fall into the
    // timed calls.
    QCoreApplication::processEvents();

    auto chartsWithReference = [&](int i) {
        // Both points have the same frequency and lie at the two ends of the level axis, which
        // draws a line across the whole field.
        refChartsMarker->replace(QList<QPointF>{{30, markerAt(i)}, {90, markerAt(i)}});
        QPainter painter(&image);
        refView2.render(&painter);
    };
    auto chartsFull = [&](int i) {
        marker->replace(QList<QPointF>{{30, markerAt(i)}, {90, markerAt(i)}});
        QPainter painter(&image);
        view.render(&painter);
    };

    // Eight traces overlaid on the SAT chart as the overlay window builds it, against Qt Charts
    // drawing the same eight on the same axes and against eight plain polylines.
    constexpr int kTraces = 8;
    std::vector<std::vector<double>> overlayLevels(kTraces, std::vector<double>(kPoints));
    QList<protocol::ReferenceTrace> overlayTraces;
    for (int k = 0; k < kTraces; ++k) {
        // The copy keeps the frequencies and the time of the reference; the levels and the memory
        // number are replaced.
        protocol::SatView view = refView;
        for (int i = 0; i < kPoints; ++i) {
            // Trace k swings around 40 + 4 * k, so around 40 for the first and 68 for the eighth.
            // The shift of nine points per trace makes neighbours cross instead of running in
            // parallel.
            overlayLevels[size_t(k)][size_t(i)]
                = 40 + 4 * k + 12 * std::sin((i + 9 * k) / 12.0) + 3 * std::sin(i * (1.3 + 0.1 * k));
            view.record.LevelValues[size_t(i)] = overlayLevels[size_t(k)][size_t(i)];
        }
        view.memoryNumber = k + 1;
        overlayTraces << files::referenceOf(view);
    }
    QObject overlaySeries;
    const render::OverlayChart overlay = render::makeOverlayChart(protocol::Mode::Sat, nullptr, &overlaySeries);
    // The pointer owns the plot from here. overlaySeries is declared before it and is therefore
    // destroyed after it.
    std::unique_ptr<chart::Tsp_XYPlot> overlayPlot(overlay.plot);
    render::showOverlay(overlay, overlayTraces);
    overlayPlot->resize(kSize);
    // This case has no marker to move, so the call number goes unused.
    auto oursOverlay = [&](int) {
        QPainter painter(&image);
        overlayPlot->paint(painter, QRect(QPoint(0, 0), kSize));
    };
    std::vector<QPolygonF> overlayPolylines;
    // Asked for only after the traces are shown and the size is set, so that the polylines match
    // the chart as it is painted.
    const chart::AxisMap overlayX = overlayPlot->axisMap(overlayPlot->BottomAxis());
    const chart::AxisMap overlayY = overlayPlot->axisMap(overlayPlot->LeftAxis());
    for (int k = 0; k < kTraces; ++k) {
        QPolygonF line(kPoints);
        for (int i = 0; i < kPoints; ++i)
            line[i]
                = QPointF(overlayX.toPixel(overlayLevels[size_t(k)][size_t(i)]), overlayY.toPixel(freqs[size_t(i)]));
        overlayPolylines.push_back(line);
    }
    auto floorOverlay = [&](int) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int k = 0; k < kTraces; ++k) {
            // The floor and Qt Charts take their pens from the same table, which must hold at
            // least kTraces colours.
            painter.setPen(QPen(QColor::fromRgb(QRgb(files::OverlayColours[size_t(k)])), 1));
            painter.drawPolyline(overlayPolylines[size_t(k)]);
        }
    };
    auto *overlayChart = new QChart;
    overlayChart->legend()->hide();
    // The first trace on top, as the overlay draws it.
    QList<QLineSeries *> overlaySeriesOfCharts;
    for (int k = kTraces - 1; k >= 0; --k) {
        auto *s = new QLineSeries;
        for (int i = 0; i < kPoints; ++i)
            s->append(overlayLevels[size_t(k)][size_t(i)], freqs[size_t(i)]);
        s->setPen(QPen(QColor::fromRgb(QRgb(files::OverlayColours[size_t(k)])), 1));
        overlayChart->addSeries(s);
        overlaySeriesOfCharts << s;
    }
    // Attaches all eight series to one pair of axes with the ranges of the other two charts.
    addAxes(overlayChart, overlaySeriesOfCharts);
    QChartView overlayView(overlayChart);
    overlayView.setRenderHint(QPainter::Antialiasing, false);
    overlayView.resize(kSize);
    overlayView.show();
    QCoreApplication::processEvents();
    auto chartsOverlay = [&](int) {
        QPainter painter(&image);
        overlayView.render(&painter);
    };

    // The runs take turns so that a busy machine slows every contender alike;
    // each ratio compares figures of the same run.
    std::vector<double> full, markerOnly, floorMs, charts, fullToCharts, fullToFloor, markerToCharts;
    // The single-trace case keeps its own lists above, because it also has a marker repaint, for
    // which Figures has no place.
    Figures withReference, overlaid;
    for (int run = 0; run < kRuns; ++run) {
        const double f = msPerCall(200, oursFull);
        const double m = msPerCall(200, oursMarker);
        const double fl = msPerCall(200, floor);
        const double c = msPerCall(50, chartsFull);
        full.push_back(f);
        markerOnly.push_back(m);
        floorMs.push_back(fl);
        charts.push_back(c);
        fullToCharts.push_back(f / c);
        fullToFloor.push_back(f / fl);
        markerToCharts.push_back(m / c);
        withReference.measure(200, oursWithReference, floorTwo, chartsWithReference);
        // Half the rounds of the other cases, which leaves 25 calls for Qt Charts.
        overlaid.measure(100, oursOverlay, floorOverlay, chartsOverlay);
    }

    if (qEnvironmentVariableIsSet("BENCH_CHART_SAVE")) {
        // The shared image holds what was painted last. That is the eight-trace chart of Qt
        // Charts, since measure() times Qt Charts last and the overlay case ends each run.
        image.save(QStringLiteral("/tmp/bench_qtcharts.png"));
        plot->bufferedImage().save(QStringLiteral("/tmp/bench_ours.png"));
        overlayPlot->rasterPicture(1).save(QStringLiteral("/tmp/bench_overlay.png"));
        // Paints the floor into the shared image again, as Qt Charts has drawn over it.
        floorOverlay(0);
        image.save(QStringLiteral("/tmp/bench_overlay_floor.png"));
    }
    std::printf("SAT chart, %d points, %dx%d image, medians of %d runs\n", kPoints, kSize.width(), kSize.height(),
                kRuns);
    std::printf("  ours, full repaint      %8.3f ms\n", median(full));
    std::printf("  ours, marker repaint    %8.3f ms\n", median(markerOnly));
    std::printf("  floor: fill + polyline  %8.3f ms\n", median(floorMs));
    std::printf("  Qt Charts, repaint      %8.3f ms\n", median(charts));
    // The median of the ratios of each run, not the ratio of the medians above, so the two can
    // differ. Runs of 1 to 4, 2 to 10 and 3 to 9 ms give ratios of 0.25, 0.20 and 0.33 with the
    // median 0.25, while the medians 2 and 9 would give 0.22.
    std::printf("  full / Qt Charts        %8.3f   (target <= 0.30)\n", median(fullToCharts));
    std::printf("  full / floor            %8.3f   (target <= 1.50)\n", median(fullToFloor));
    std::printf("  marker / Qt Charts      %8.3f   (target <= 0.15)\n", median(markerToCharts));
    std::printf("With a reference trace under the trace, same image\n");
    std::printf("  ours, full repaint      %8.3f ms\n", median(withReference.ours));
    std::printf("  floor: fill + 2 lines   %8.3f ms\n", median(withReference.floor));
    std::printf("  Qt Charts, both traces  %8.3f ms\n", median(withReference.charts));
    std::printf("  full / Qt Charts        %8.3f   (target <= 0.30)\n", median(withReference.toCharts));
    std::printf("  full / floor            %8.3f   (target <= 1.50)\n", median(withReference.toFloor));
    std::printf("With %d traces overlaid, same image\n", kTraces);
    std::printf("  ours, full repaint      %8.3f ms\n", median(overlaid.ours));
    std::printf("  floor: fill + %d lines   %8.3f ms\n", kTraces, median(overlaid.floor));
    std::printf("  Qt Charts, %d traces     %8.3f ms\n", kTraces, median(overlaid.charts));
    std::printf("  full / Qt Charts        %8.3f   (target <= 0.50)\n", median(overlaid.toCharts));
    std::printf("  full / floor            %8.3f   (target <= 1.50)\n", median(overlaid.toFloor));
    return 0;
}
