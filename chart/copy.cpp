#include "chart/xyplot.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <QtMath>

namespace {
const QString kSvgMime = QStringLiteral("image/svg+xml");
}

bool Tsp_XYPlot::CopyToClipboardMetafile()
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

    auto *mime = new QMimeData;
    mime->setData(kSvgMime, svg.data());
    const qreal dpr = devicePixelRatioF();
    QImage image(qCeil(width() * dpr), qCeil(height() * dpr), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.setDevicePixelRatio(dpr);
        QPainter p(&image);
        paint(p, rect());
        p.end();
        mime->setImageData(image);
    }

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        delete mime;
        return false;
    }
    clipboard->setMimeData(mime);
    const QMimeData *now = clipboard->mimeData();
    return now && now->hasFormat(kSvgMime);
}
