/*
 * Builds the SAT and TV charts and the overlay chart, fills them with records and references, and
 * renders archived records without a window. The make functions set up the axes and return small
 * structs of pointers; the show functions then refill those same objects for record after record,
 * so a chart is configured once and reused. ChartPictures keeps one chart per mode. Showing a
 * record replaces its trace, marker and reference, and the returned picture points at that chart,
 * so it has to be drawn before the next record of the same mode is shown.
 */
#include "render/charts.h"

#include "chart/xyplot.h"
#include "protocol/readingtext.h"
#include "protocol/record.h"
#include "render/fonts.h"

namespace render {

namespace {

// The right and top axes only frame the field: no ticks, no labels, no grid.
void frameAxes(chart::Tsp_XYPlot *plot, const chart::Tsp_LineAttr &axisLine, int topMargin)
{
    // The range, tick count, label format and grid colour show nothing here, because ticks, labels
    // and grid are all switched off. What differs between the charts is the top margin: SAT passes
    // 30, and its top axis carries the record's caption, while TV passes 4 and has its caption on
    // the bottom axis.
    const QColor gray(0x80, 0x80, 0x80);
    const auto frame = [&](chart::Tsp_Axis *axis, chart::Tsp_Axis::Flags flags, int margin) {
        axis->setup({.SFlags = flags | chart::Tsp_Axis::NoTicksLines | chart::Tsp_Axis::NoTicksLabel
                         | chart::Tsp_Axis::OuterSide,
                     .fMin = 0,
                     .fMax = 10,
                     .TicksCount = 5,
                     .LabelFormat = QStringLiteral("###0.##"),
                     .LineAttr = axisLine,
                     .GridAttr = {gray, false},
                     .Margin = margin});
    };
    frame(plot->RightAxis(), chart::Tsp_Axis::Vertical, 4);
    frame(plot->TopAxis(), {}, topMargin);
}

// Far lighter than the black trace, so that the two stay apart in the grey of a printout too.
chart::Tsp_XYLine *makeReferenceLine(chart::Tsp_XYPlot *plot, QObject *owner)
{
    // Both chart builders call this before they attach the main trace. Lines attached later are
    // drawn on top, so moving the call below the trace would let the reference cover it.
    auto *reference = new chart::Tsp_XYLine(owner);
    reference->setObjectName(QStringLiteral("referenceLine"));
    reference->setLineAttr({QColor(0x30, 0x90, 0xff), 1, true, Qt::SolidLine});
    // The auto-fitted frequency axis follows the record's own trace alone; a reference with a
    // wider span does not rescale the chart.
    reference->setFitsAxes(false);
    reference->setPlot(plot);
    return reference;
}

// A trace's points on a chart of its mode: levels as X on the SAT chart, as Y on the TV chart.
void showTrace(chart::Tsp_XYLine *line, const protocol::ReferenceTrace *trace)
{
    // Clearing first matters because the arrays are added to whatever the line holds. A null trace
    // therefore leaves an empty line, which is how a reference or an unused overlay line
    // disappears.
    line->Clear();
    if (!trace)
        return;
    // The frequency count is passed as the length of both arrays, so there must be at least as
    // many levels as frequencies.
    const std::vector<double> &freqs = trace->freqs, &levels = trace->levels;
    if (trace->mode == protocol::Mode::Sat)
        line->AddXYArrays(levels.data(), freqs.data(), int(freqs.size()));
    else
        line->AddXYArrays(freqs.data(), levels.data(), int(freqs.size()));
}

}

SatChart makeSatChart(QWidget *plotParent, QObject *owner)
{
    auto *plot = new chart::Tsp_XYPlot(plotParent);
    plot->setColor(Qt::white);
    plot->setFieldColor(Qt::white);
    plot->setFont(pixelFont(11, true));
    plot->setBorderStyle(chart::Tsp_XYPlot::bs_BoldRect);
    plot->setBufferedDisplay(true);
    plot->setPanCursor(Qt::SizeAllCursor);
    const chart::Tsp_LineAttr axisLine{Qt::black, 2, true, Qt::SolidLine};
    // Frequency is fitted to the data at both ends, which makes 0.8 to 9.2 only the range before a
    // trace is loaded. The level axis below has no auto flags and is set to 30 to 90, so records
    // are compared on one level scale.
    plot->LeftAxis()->setup({.SFlags = chart::Tsp_Axis::Vertical | chart::Tsp_Axis::Inversed | chart::Tsp_Axis::AutoMin
                                 | chart::Tsp_Axis::AutoMax,
                             .fMin = 0.8,
                             .fMax = 9.2,
                             .TicksCount = 17,
                             .LabelFormat = QStringLiteral("##.#"),
                             .LineAttr = axisLine,
                             .GridAttr = {Qt::cyan, false},
                             .Margin = 4});
    plot->BottomAxis()->setup({.SFlags = chart::Tsp_Axis::Inversed,
                               .fMin = 30,
                               .fMax = 90,
                               .TicksCount = 13,
                               .LabelFormat = QStringLiteral("###.##"),
                               .LineAttr = axisLine,
                               .GridAttr = {Qt::cyan, false},
                               .Margin = 10});
    frameAxes(plot, axisLine, 30);

    auto *marker = new chart::Tsp_LineMarker(owner);
    marker->setOrientation(chart::Tsp_LineMarker::loHorizontal);
    marker->setWhenDraw(chart::Tsp_LineMarker::dmBeforeSeries);
    marker->setPen(QPen(Qt::red, 1, Qt::SolidLine));
    // A starting value only: showSatRecord() moves the marker to the record's frequency.
    marker->setPosition(11500.0);
    marker->setVisible(true);
    marker->setPlot(plot);

    chart::Tsp_XYLine *reference = makeReferenceLine(plot, owner);
    auto *trace = new chart::Tsp_XYLine(owner);
    trace->setLineAttr({Qt::black, 1, true, Qt::SolidLine});
    trace->setPlot(plot);
    // The values follow the order of the struct's fields. Trace and reference have the same type,
    // so exchanging them would still compile and would draw records in the reference's style.
    return {plot, trace, marker, reference};
}

// The right and top axes are left out, since they only frame the field and were set up without a
// grid.
void applyGrid(const SatChart &chart, bool visible)
{
    chart.plot->BottomAxis()->setGridVisible(visible);
    chart.plot->LeftAxis()->setGridVisible(visible);
}

// Width 1 is also what makeSatChart() gives the trace, so turning the setting off restores the
// initial look. The reference stays thin either way.
void applyThick(const SatChart &chart, bool thick)
{
    chart.trace->setLineWidth(thick ? 2 : 1);
}

void showSatRecord(const SatChart &chart, const protocol::SatView &view)
{
    chart.plot->TopAxis()->setCaption(view.caption);
    const protocol::SatRecord &r = view.record;
    chart.trace->Clear();
    // Levels as X, frequencies as Y.
    chart.trace->AddXYArrays(r.LevelValues.data(), r.FreqValues.data(), protocol::PointCount);
    // ChartPictures::show() sets the position again after this call, with the marker it was
    // handed, so that order must be kept.
    chart.marker->setPosition(view.markerFrequency);
}

TvChart makeTvChart(QWidget *plotParent, QObject *owner)
{
    auto *plot = new chart::Tsp_XYPlot(plotParent);
    // A default size; ChartPictures resizes its own plot to the size it was given.
    plot->setGeometry(0, 0, 617, 385);
    plot->setColor(Qt::white);
    plot->setFieldColor(Qt::white);
    plot->setFont(pixelFont(11));
    plot->setBorderStyle(chart::Tsp_XYPlot::bs_BlackRect);
    plot->setBufferedDisplay(false);
    plot->setPanCursor(Qt::ArrowCursor);
    const chart::Tsp_LineAttr axisLine{Qt::black, 1, true, Qt::SolidLine};
    const QColor gray(0x80, 0x80, 0x80);
    // Fixed at 10 to 130, unlike the frequency axis, which fits itself to the trace at both ends.
    plot->LeftAxis()->setup({.SFlags = chart::Tsp_Axis::Vertical | chart::Tsp_Axis::NoTicksLines,
                             .fMin = 10,
                             .fMax = 130,
                             .TicksCount = 13,
                             .LabelFormat = QStringLiteral("##.#"),
                             .LineAttr = axisLine,
                             .GridAttr = {gray, true},
                             .Margin = 4});
    plot->BottomAxis()->setup(
        {.SFlags = chart::Tsp_Axis::NoTicksLines | chart::Tsp_Axis::AutoMin | chart::Tsp_Axis::AutoMax,
         .fMin = -0.225,
         .fMax = 9.225,
         .TicksCount = 10,
         .LabelFormat = QStringLiteral("###0.##"),
         .LineAttr = axisLine,
         .GridAttr = {Qt::black, true},
         .Margin = 18});
    frameAxes(plot, axisLine, 4);

    chart::Tsp_XYLine *reference = makeReferenceLine(plot, owner);
    auto *trace = new chart::Tsp_XYLine(owner);
    trace->setLineAttr({Qt::black, 1, true, Qt::SolidLine});
    trace->setPlot(plot);
    return {plot, trace, reference};
}

// Frequencies are X and levels Y here, the reverse of showSatRecord(). The reference line is not
// touched; showReference() has to be called for it.
void showTvRecord(const TvChart &chart, const protocol::TvView &view)
{
    chart.plot->BottomAxis()->setCaption(view.caption);
    chart.trace->Clear();
    chart.trace->AddXYArrays(view.record.FreqValues.data(), view.record.LevelValues.data(), protocol::PointCount);
}

void showReference(chart::Tsp_XYLine *trace, chart::Tsp_XYLine *referenceLine,
                   const protocol::ReferenceTrace *reference, const QString &traceName)
{
    // Run for each record, even without a reference: the null case empties the line and both
    // titles, which removes what an earlier record left behind.
    showTrace(referenceLine, reference);
    // Each row names its role: a record set as its own reference gives both rows one name.
    referenceLine->setTitle(reference ? QStringLiteral("Reference: ")
                                    + protocol::traceName(*reference, protocol::TextStyle::Window)
                                      : QString());
    // An empty name leaves the title empty too, so the legend has no row that reads just "Trace:
    // ".
    trace->setTitle(reference && !traceName.isEmpty() ? QStringLiteral("Trace: ") + traceName : QString());
}

OverlayChart makeOverlayChart(protocol::Mode mode, QWidget *plotParent, QObject *owner)
{
    // The window's chart with its axes; its own series give way to the overlay's.
    OverlayChart overlay{mode, nullptr, {}};
    if (mode == protocol::Mode::Sat) {
        const SatChart sat = makeSatChart(plotParent, owner);
        overlay.plot = sat.plot;
        // Deleting a child object also takes it out of its owner's list, so the owner does not
        // delete it a second time. The plot stays, with its axes as the window has them.
        delete sat.marker;
        delete sat.reference;
        delete sat.trace;
    } else {
        const TvChart tv = makeTvChart(plotParent, owner);
        overlay.plot = tv.plot;
        delete tv.reference;
        delete tv.trace;
    }
    // The first trace drawn last, on top of the others, and so named first in the legend.
    for (size_t i = overlay.traces.size(); i-- > 0;) {
        // The test decrements the index before the body runs: an array of three is visited as 2,
        // 1, 0, and the unsigned index is not used after it wraps. Object names count from one, so
        // index 0 becomes "overlayTrace1".
        auto *line = new chart::Tsp_XYLine(owner);
        line->setObjectName(QStringLiteral("overlayTrace%1").arg(i + 1));
        line->setLineAttr({QColor::fromRgb(QRgb(files::OverlayColours[i])), 1, true, Qt::SolidLine});
        line->setPlot(overlay.plot);
        overlay.traces[i] = line;
    }
    return overlay;
}

void showOverlay(const OverlayChart &chart, const QList<protocol::ReferenceTrace> &traces)
{
    // The loop runs over the lines, not the traces, so that lines left from a longer list are
    // cleared. With two traces, the lines from index 2 on get a null trace and an empty title.
    // Traces beyond the last line are not drawn.
    for (qsizetype i = 0; i < qsizetype(chart.traces.size()); ++i) {
        const protocol::ReferenceTrace *trace = i < traces.size() ? &traces[i] : nullptr;
        showTrace(chart.traces[size_t(i)], trace);
        chart.traces[size_t(i)]->setTitle(
            trace ? QStringLiteral("Trace: ") + protocol::traceName(*trace, protocol::TextStyle::Window) : QString());
    }
}

std::optional<int> peakPoint(const chart::Tsp_XYLine &satTrace, double freqMin, double freqMax)
{
    std::optional<int> peak;
    for (int i = 0; i < satTrace.Count(); ++i) {
        // On the SAT chart Y is the frequency and X the level. Both ends of the range are
        // included.
        const double freq = satTrace.GetY(i);
        if (freq < freqMin || freq > freqMax)
            continue;
        // The strict comparison keeps the first of equal levels: 40, 52, 52 gives index 1. Testing
        // for no peak first also keeps the empty optional from being read.
        if (!peak || satTrace.GetX(i) > satTrace.GetX(*peak))
            peak = i;
    }
    return peak;
}

ChartPictures::ChartPictures(const SatViewSettings &settings, QSize satSize, QSize tvSize,
                             const protocol::ReferenceTrace *satReference, const protocol::ReferenceTrace *tvReference)
    : m_series(std::make_unique<QObject>())
{
    // Copies, so that the pictures do not depend on what the windows do meanwhile.
    if (satReference)
        m_satReference = std::make_unique<protocol::ReferenceTrace>(*satReference);
    if (tvReference)
        m_tvReference = std::make_unique<protocol::ReferenceTrace>(*tvReference);
    // The plots get no parent widget, so the unique pointers own them, while m_series owns the
    // lines and the marker.
    m_sat = makeSatChart(nullptr, m_series.get());
    m_satPlot.reset(m_sat.plot);
    m_satPlot->resize(satSize);
    applyGrid(m_sat, settings.grid);
    applyThick(m_sat, settings.thick);
    // This also decides the strip's text: show() leaves the marker's reading out when the marker
    // is hidden.
    m_sat.marker->setVisible(settings.cursor);
    m_tv = makeTvChart(nullptr, m_series.get());
    m_tvPlot.reset(m_tv.plot);
    m_tvPlot->resize(tvSize);
}

ChartPictures::~ChartPictures()
{
    // The series go before their plots.
    m_series.reset();
}

// Takes effect with the next record shown; a chart already filled keeps the reference line and
// titles it has.
void ChartPictures::setReference(protocol::Mode mode, const protocol::ReferenceTrace *reference)
{
    auto copy = reference ? std::make_unique<protocol::ReferenceTrace>(*reference) : nullptr;
    (mode == protocol::Mode::Sat ? m_satReference : m_tvReference) = std::move(copy);
}

// The marker comes from the running sequence in m_markers, so records must be passed in their
// order, once each. Showing an archived position uses its stored marker instead and leaves the
// sequence alone.
QByteArray ChartPictures::picture(const protocol::SatView &view)
{
    const RecordPicture shown = show(view, m_markers.next(view));
    return chartPicture(*shown.chart, files::PictureFormat::Svg, 1, shown.strip);
}

QByteArray ChartPictures::picture(const protocol::TvView &view)
{
    const RecordPicture shown = show(view);
    return chartPicture(*shown.chart, files::PictureFormat::Svg, 1, shown.strip);
}

// A SAT position must carry a marker, since value() throws on an empty optional.
RecordPicture ChartPictures::show(const files::ArchivedPosition &position)
{
    if (const auto *sat = std::get_if<protocol::SatView>(&position.view))
        return show(*sat, position.marker.value());
    return show(std::get<protocol::TvView>(position.view));
}

RecordPicture ChartPictures::show(const protocol::SatView &view, const protocol::MarkerReading &marker)
{
    showSatRecord(m_sat, view);
    // Must follow showSatRecord(), which has just put the marker at the record's own frequency.
    m_sat.marker->setPosition(marker.frequency);
    showReference(m_sat.trace, m_sat.reference, m_satReference.get(),
                  protocol::traceName(view, protocol::TextStyle::Window));
    // With the marker hidden the strip receives none, and so loses both the marker's row and the
    // difference to the reference.
    return {
        m_sat.plot,
        satReadoutStrip(view, m_sat.marker->Visible() ? std::optional(marker) : std::nullopt, m_satReference.get())};
}

RecordPicture ChartPictures::show(const protocol::TvView &view)
{
    showTvRecord(m_tv, view);
    showReference(m_tv.trace, m_tv.reference, m_tvReference.get(),
                  protocol::traceName(view, protocol::TextStyle::Window));
    return {m_tv.plot, tvReadoutStrip(view, m_tvReference.get())};
}

}
