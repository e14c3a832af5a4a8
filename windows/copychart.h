#pragma once

#include "base/messagesink.h"

namespace chart {
class Tsp_XYPlot;
}

namespace windows {

// Copies a chart to the clipboard and tells the user how that went.
void copyChart(chart::Tsp_XYPlot *chart, base::MessageSink &messages);

}
