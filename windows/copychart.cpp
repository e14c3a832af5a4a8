/*
 * Turns the result of CopyToClipboardMetafile() into one message; the caller itself gets no result
 * back.
 */
#include "windows/copychart.h"

#include "chart/xyplot.h"

namespace windows {

void copyChart(chart::Tsp_XYPlot *chart, base::MessageSink &messages)
{
    if (!chart->CopyToClipboardMetafile()) {
        messages.message(QStringLiteral("Cannot open clipboard"));
        return;
    }
    messages.message(QStringLiteral("Graph is copied to clipboard..."));
}

}
