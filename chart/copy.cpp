#include "chart/xyplot.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSize>
#include <QPdfWriter>
#include <QPainter>
#include <QSvgGenerator>
#include <QtMath>

namespace {
const QString kSvgMime = QStringLiteral("image/svg+xml");
}

QByteArray Tsp_XYPlot::svgPicture() const
{
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(size());
    generator.setViewBox(rect());
    {
        QPainter p(&generator);
        paint(p, rect());
    }
    return svg.data();
}

QImage Tsp_XYPlot::rasterPicture(qreal dpr) const
{
    QImage image(qCeil(width() * dpr), qCeil(height() * dpr), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    paint(p, rect());
    return image;
}

QByteArray Tsp_XYPlot::pdfPicture() const
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        // One page of the chart's size, at the screen's logical resolution.
        const int dpi = logicalDpiX();
        writer.setResolution(dpi);
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(QPageSize(QSizeF(width() * 72.0 / dpi, height() * 72.0 / dpi), QPageSize::Point));
        QPainter p(&writer);
        paint(p, rect());
    }
    return pdf.data();
}

bool Tsp_XYPlot::CopyToClipboardMetafile()
{
    auto *mime = new QMimeData;
    mime->setData(kSvgMime, svgPicture());
    const QImage image = rasterPicture(devicePixelRatioF());
    if (!image.isNull())
        mime->setImageData(image);

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        delete mime;
        return false;
    }
    clipboard->setMimeData(mime);
    const QMimeData *now = clipboard->mimeData();
    return now && now->hasFormat(kSvgMime);
}
