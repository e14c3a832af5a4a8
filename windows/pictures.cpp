/*
 * Turns a chart into the bytes of a picture file: the chart itself yields SVG, PDF and EMF, while
 * a PNG is encoded in memory from its raster picture.
 */
#include "windows/pictures.h"

#include "chart/xyplot.h"

#include <QBuffer>

namespace windows {

QByteArray chartPicture(const chart::Tsp_XYPlot &chart, files::PictureFormat format, qreal devicePixelRatio)
{
    if (chart.size().isEmpty())
        return {};
    switch (format) {
    case files::PictureFormat::Svg:
        return chart.svgPicture();
    case files::PictureFormat::Pdf:
        return chart.pdfPicture();
    case files::PictureFormat::Emf:
        return chart.emfPicture();
    // PNG leaves the switch for the encoding below.
    case files::PictureFormat::Png:
        break;
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    chart.rasterPicture(devicePixelRatio).save(&png, "PNG");
    return png.data();
}

}
