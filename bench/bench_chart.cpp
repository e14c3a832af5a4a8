#include "chart/xyplot.h"
#include "windows/form2.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kPoints = 248;
constexpr int kRuns = 9;
const QSize kSize(1920, 1080);

// Mean milliseconds per call over `rounds` calls, after a few calls of warm-up.
double msPerCall(int rounds, const std::function<void(int)> &work)
{
    for (int i = 0; i < 3; ++i)
        work(i);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work(i);
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<double> freqs(kPoints), levels(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        freqs[size_t(i)] = 950 + i * 5.0;
        levels[size_t(i)] = 55 + 15 * std::sin(i / 12.0) + 3 * std::sin(i * 1.7);
    }
    auto markerAt = [&](int i) { return freqs[size_t((i * 7) % kPoints)]; };

    struct : serial::MessageSink
    {
        void message(const QString &, const QString &) override {}
    } noBoxes;
    windows::TForm2 form(noBoxes);
    chart::Tsp_XYLine &trace = *form.findChild<chart::Tsp_XYLine *>(QStringLiteral("sp_XYLine1"));
    trace.AddXYArrays(levels.data(), freqs.data(), kPoints);
    chart::Tsp_XYPlot *plot = form.findChild<chart::Tsp_XYPlot *>(QStringLiteral("sp_XYPlotSpec"));
    chart::Tsp_LineMarker *ourMarker = form.findChild<chart::Tsp_LineMarker *>(QStringLiteral("sp_LineMarker1"));
    plot->resize(kSize);

    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    auto oursFull = [&](int i) {
        ourMarker->setPosition(markerAt(i));
        QPainter painter(&image);
        plot->paint(painter, QRect(QPoint(0, 0), kSize));
    };
    auto oursMarker = [&](int i) {
        ourMarker->setPosition(markerAt(i));
        plot->bufferedImage();
    };

    // What any picture of this trace costs: the whole image filled once and
    // the 248 points drawn as one polyline across the chart's field.
    QPolygonF polyline(kPoints);
    const chart::AxisMap xMap = plot->axisMap(plot->BottomAxis());
    const chart::AxisMap yMap = plot->axisMap(plot->LeftAxis());
    for (int i = 0; i < kPoints; ++i)
        polyline[i] = QPointF(xMap.toPixel(levels[size_t(i)]), yMap.toPixel(freqs[size_t(i)]));
    auto floor = [&](int) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(polyline);
    };

    auto *series = new QLineSeries;
    for (int i = 0; i < kPoints; ++i)
        series->append(levels[size_t(i)], freqs[size_t(i)]);
    series->setPen(QPen(Qt::black, 1));
    auto *marker = new QLineSeries;
    marker->setPen(QPen(Qt::red, 1));
    auto *chart = new QChart; // the view's scene takes it over
    chart->legend()->hide();
    chart->addSeries(marker);
    chart->addSeries(series);
    auto *levelAxis = new QValueAxis;
    levelAxis->setRange(30, 90);
    levelAxis->setTickCount(13);
    levelAxis->setReverse(true);
    levelAxis->setGridLineVisible(false);
    auto *freqAxis = new QValueAxis;
    freqAxis->setRange(freqs.front() - 30, freqs.back() + 30);
    freqAxis->setTickCount(17);
    freqAxis->setReverse(true);
    freqAxis->setGridLineVisible(false);
    chart->addAxis(levelAxis, Qt::AlignBottom);
    chart->addAxis(freqAxis, Qt::AlignLeft);
    for (QLineSeries *s : {series, marker}) {
        s->attachAxis(levelAxis);
        s->attachAxis(freqAxis);
    }
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(kSize);
    view.show();
    QCoreApplication::processEvents();

    auto chartsFull = [&](int i) {
        marker->replace(QList<QPointF>{{30, markerAt(i)}, {90, markerAt(i)}});
        QPainter painter(&image);
        view.render(&painter);
    };

    // The runs take turns so that a busy machine slows every contender alike;
    // each ratio compares figures of the same run.
    std::vector<double> full, markerOnly, floorMs, charts, fullToCharts, fullToFloor, markerToCharts;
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
    }

    if (qEnvironmentVariableIsSet("BENCH_CHART_SAVE")) {
        image.save(QStringLiteral("/tmp/bench_qtcharts.png"));
        plot->bufferedImage().save(QStringLiteral("/tmp/bench_ours.png"));
    }
    std::printf("SAT chart, %d points, %dx%d image, medians of %d runs\n", kPoints, kSize.width(), kSize.height(),
                kRuns);
    std::printf("  ours, full repaint      %8.3f ms\n", median(full));
    std::printf("  ours, marker repaint    %8.3f ms\n", median(markerOnly));
    std::printf("  floor: fill + polyline  %8.3f ms\n", median(floorMs));
    std::printf("  Qt Charts, repaint      %8.3f ms\n", median(charts));
    std::printf("  full / Qt Charts        %8.3f   (target <= 0.30)\n", median(fullToCharts));
    std::printf("  full / floor            %8.3f   (target <= 1.50)\n", median(fullToFloor));
    std::printf("  marker / Qt Charts      %8.3f   (target <= 0.15)\n", median(markerToCharts));
    return 0;
}
