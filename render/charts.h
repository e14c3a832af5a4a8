#pragma once

#include "archive/archivejob.h"
#include "files/archivereader.h"
#include "files/names.h"
#include "files/recorddata.h"
#include "render/pictures.h"

#include <QList>
#include <QSize>

#include <array>
#include <memory>
#include <optional>

class QObject;
class QWidget;
namespace protocol {
struct ReferenceTrace;
struct SatView;
struct TvView;
}
namespace chart {
class Tsp_LineMarker;
class Tsp_XYLine;
class Tsp_XYPlot;
}

namespace render {

// The charts of the two record windows, built one way for the screen and for
// the archive's pictures, so that a picture shows what the window would.

// The SAT chart: frequency down the left axis, level along the bottom, the
// marker under the trace.
struct SatChart
{
    chart::Tsp_XYPlot *plot = nullptr;
    chart::Tsp_XYLine *trace = nullptr;
    chart::Tsp_LineMarker *marker = nullptr;
    // The reference trace, drawn under the trace and left out of the axes' fit.
    chart::Tsp_XYLine *reference = nullptr;
};

// What the SAT window's View menu sets: "Grid", "Thick" and "Cursor".
struct SatViewSettings
{
    bool grid = false;
    bool thick = false;
    bool cursor = true;
};

// The plot goes into plotParent; the series and the marker belong to owner.
SatChart makeSatChart(QWidget *plotParent, QObject *owner);
void applyGrid(const SatChart &chart, bool visible);
void applyThick(const SatChart &chart, bool thick);
// The caption, the trace, and the marker at the record's marker frequency.
void showSatRecord(const SatChart &chart, const protocol::SatView &view);

// The TV chart: levels over frequencies, the record's settings below.
struct TvChart
{
    chart::Tsp_XYPlot *plot = nullptr;
    chart::Tsp_XYLine *trace = nullptr;
    chart::Tsp_XYLine *reference = nullptr;
};

TvChart makeTvChart(QWidget *plotParent, QObject *owner);

void showTvRecord(const TvChart &chart, const protocol::TvView &view);

// The reference under a chart's trace (levels as X on the SAT chart, as Y on
// the TV chart) and the legend above the field, "Trace: <name>" and
// "Reference: <name>"; without a reference neither is drawn.
void showReference(chart::Tsp_XYLine *trace, chart::Tsp_XYLine *referenceLine,
                   const protocol::ReferenceTrace *reference, const QString &traceName);

// Traces of one mode drawn together on the chart of the mode's window, without
// its marker or reference: each in its colour (files::OverlayColours), each
// with its row "Trace: <name>" in the legend.
struct OverlayChart
{
    protocol::Mode mode = protocol::Mode::Sat;
    chart::Tsp_XYPlot *plot = nullptr;
    std::array<chart::Tsp_XYLine *, files::MaxOverlayTraces> traces{};
};

OverlayChart makeOverlayChart(protocol::Mode mode, QWidget *plotParent, QObject *owner);
// The traces, at most files::MaxOverlayTraces of them, in their order; the lines after them empty.
void showOverlay(const OverlayChart &chart, const QList<protocol::ReferenceTrace> &traces);

// The point of the highest level, the first of equal highs, among the SAT
// trace's points from freqMin to freqMax; none when no point lies there.
std::optional<int> peakPoint(const chart::Tsp_XYLine &satTrace, double freqMin, double freqMax);

// A record's chart as its window draws it, and the readings of the strip under
// it: what paintRecordPicture() and chartPicture() draw.
struct RecordPicture
{
    const chart::Tsp_XYPlot *chart = nullptr;
    ReadoutStrip strip;
};

// Draws the archive's pictures as SVG, at the size and with the View
// settings the chart windows have, from one record after another as a window
// that reads them in turn; each with its readout strip. The SAT marker of a
// position read back from an archive is the one the archive read for it.
class ChartPictures : public archive::PictureRenderer
{
public:
    // The references are those the windows show; each may be null.
    ChartPictures(const SatViewSettings &settings, QSize satSize, QSize tvSize,
                  const protocol::ReferenceTrace *satReference = nullptr,
                  const protocol::ReferenceTrace *tvReference = nullptr);
    ~ChartPictures() override;

    QByteArray picture(const protocol::SatView &view) override;
    QByteArray picture(const protocol::TvView &view) override;
    // A position's record shown on the chart of its mode, for drawing anywhere;
    // the chart shows it until the next record of that mode.
    RecordPicture show(const files::ArchivedPosition &position);
    // The reference of the mode's pictures from now on, in place of the one
    // given at the start; null for none.
    void setReference(protocol::Mode mode, const protocol::ReferenceTrace *reference);

private:
    RecordPicture show(const protocol::SatView &view, const protocol::MarkerReading &marker);
    RecordPicture show(const protocol::TvView &view);

    std::unique_ptr<chart::Tsp_XYPlot> m_satPlot;
    std::unique_ptr<chart::Tsp_XYPlot> m_tvPlot;
    std::unique_ptr<QObject> m_series;
    SatChart m_sat;
    TvChart m_tv;
    std::unique_ptr<protocol::ReferenceTrace> m_satReference;
    std::unique_ptr<protocol::ReferenceTrace> m_tvReference;
    // The SAT markers of the records pictured in turn.
    protocol::MarkerSequence m_markers;
};

}
