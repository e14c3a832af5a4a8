#pragma once

#include "serial/messagesink.h"

class Tsp_XYPlot;

// Copies a chart to the clipboard and tells the user how that went.
void copyChart(Tsp_XYPlot *chart, serial::MessageSink &messages);
