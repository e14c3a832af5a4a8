#pragma once

#include "files/names.h"
#include "protocol/views.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QRect;
namespace chart {
class Tsp_XYPlot;
}
namespace protocol {
struct ReferenceTrace;
struct SatView;
struct TvView;
}

namespace render {

// The readings a saved picture carries in a strip under its chart: rows of
// fields such as "Start: 10700 MHz", and the title the file gives itself.
struct ReadoutStrip
{
    QList<QStringList> rows;
    QString title;
};

// A SAT record's strip: mode, memory and name, LNB and tone, start, stop and
// span, the marker (none while "Cursor" is off), the reference and the
// difference at the marker, and the axes' units.
ReadoutStrip satReadoutStrip(const protocol::SatView &view, std::optional<protocol::MarkerReading> marker,
                             const protocol::ReferenceTrace *reference);
// A TV record's strip: mode and memory, attenuation, span, VBW and RBW, the
// first and the last frequency, the reference, and the axes' units.
ReadoutStrip tvReadoutStrip(const protocol::TvView &view, const protocol::ReferenceTrace *reference);

// An overlay's strip: the mode and how many traces it draws, and the axes'
// units; its legend names the traces.
ReadoutStrip overlayReadoutStrip(protocol::Mode mode, qsizetype traceCount);

// A record's picture: the chart at its size as the screen shows it, with the
// strip under it at the chart's width; a strip without rows leaves the chart alone.
QSize recordPictureSize(const chart::Tsp_XYPlot &chart, const ReadoutStrip &strip);
// Draws the record's picture into `rect` of any painter, scaled to fill it.
void paintRecordPicture(QPainter &painter, const QRect &rect, const chart::Tsp_XYPlot &chart,
                        const ReadoutStrip &strip);

// The record's picture as a file of the format, a PNG at the device pixel
// ratio; an SVG and a PDF name the strip's title and this program. Empty for
// a chart without area.
QByteArray chartPicture(const chart::Tsp_XYPlot &chart, files::PictureFormat format, qreal devicePixelRatio,
                        const ReadoutStrip &strip = {});

}
