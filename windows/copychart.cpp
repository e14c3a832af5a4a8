#include "windows/copychart.h"

#include "chart/xyplot.h"
#include "windows/messagebox.h"

void copyChart(Tsp_XYPlot *chart)
{
    if (!chart->CopyToClipboardMetafile()) {
        messageBox(QStringLiteral("Cannot open clipboard"));
        return;
    }
    messageBox(QStringLiteral("Graph is copied to clipboard..."));
}
