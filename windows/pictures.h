#pragma once

#include "files/names.h"

#include <QByteArray>

class Tsp_XYPlot;

// The chart as the screen shows it; a PNG at the device pixel ratio. Empty for
// a chart without area.
QByteArray chartPicture(const Tsp_XYPlot &chart, files::PictureFormat format, qreal devicePixelRatio);
