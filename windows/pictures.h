#pragma once

#include "files/names.h"

#include <QByteArray>

namespace chart {
class Tsp_XYPlot;
}

namespace windows {

// The chart as the screen shows it; a PNG at the device pixel ratio. Empty for
// a chart without area.
QByteArray chartPicture(const chart::Tsp_XYPlot &chart, files::PictureFormat format, qreal devicePixelRatio);

}
