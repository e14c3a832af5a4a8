#pragma once

class Tsp_XYPlot;

// Copies a chart to the clipboard and tells the user how that went.
void copyChart(Tsp_XYPlot *chart);
