#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QFont;
class QPainter;
class QRect;

namespace chart {

// Draws a picture into a rectangle at the origin of the picture's size.
using PaintPicture = std::function<void(QPainter &, const QRect &)>;

// What an SVG or a PDF says about itself; empty fields keep the writers' defaults.
struct PictureInfo
{
    QString title;
    // The SVG's description and the PDF's creator: the program that drew it.
    QString creator;
};

// The files of a picture drawn at `size` in a screen's pixels at `dpi`, as the
// screen shows it. An SVG's text is in `font`, named with every family it may
// take; a raster image is at a device pixel ratio; a PDF is one vector page of
// the picture's size; an enhanced metafile is in the screen's pixels.
QByteArray svgPicture(QSize size, int dpi, const QFont &font, const PaintPicture &paint, const PictureInfo &info = {});
QImage rasterPicture(QSize size, qreal devicePixelRatio, const PaintPicture &paint);
QByteArray pdfPicture(QSize size, int dpi, const PaintPicture &paint, const PictureInfo &info = {});
QByteArray emfPicture(QSize size, int dpiX, int dpiY, const PaintPicture &paint);

}
