/*
 * Renders the plot as SVG, raster image, PDF or EMF and copies it to the clipboard. Each format
 * replays the same paint() call through one callback, so a change to the drawing reaches them all.
 * Windows gets the EMF, other platforms an SVG with an image beside it.
 */
#include "chart/picture.h"
#include "chart/xyplot.h"

#include <QPainter>

#ifdef Q_OS_WIN
#include "win32/clipboard.h"
#else
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#endif

namespace chart {

namespace {
// The callback keeps a reference to the plot, so it must not outlive it.
PaintPicture drawing(const Tsp_XYPlot &plot)
{
    return [&plot](QPainter &p, const QRect &rect) { plot.paint(p, rect); };
}
}

QByteArray Tsp_XYPlot::svgPicture() const
{
    // Unqualified, the name would find this member instead of the free function.
    return chart::svgPicture(size(), logicalDpiX(), font(), drawing(*this));
}

QImage Tsp_XYPlot::rasterPicture(qreal dpr) const
{
    return chart::rasterPicture(size(), dpr, drawing(*this));
}

QByteArray Tsp_XYPlot::pdfPicture() const
{
    return chart::pdfPicture(size(), logicalDpiX(), drawing(*this));
}

QByteArray Tsp_XYPlot::emfPicture() const
{
    return chart::emfPicture(size(), logicalDpiX(), logicalDpiY(), drawing(*this));
}

#ifdef Q_OS_WIN
bool Tsp_XYPlot::CopyToClipboardMetafile()
{
    // The metafile alone replaces whatever the clipboard held; Windows derives its other
    // picture formats from it for programs that take no metafile.
    const QByteArray emf = emfPicture();
    // The clipboard's owner is the chart's top-level window, native already.
    const auto owner = reinterpret_cast<HWND>(window()->winId());
    return win32::putEnhancedMetafile(owner, reinterpret_cast<const unsigned char *>(emf.constData()),
                                      size_t(emf.size()));
}
#else
bool Tsp_XYPlot::CopyToClipboardMetafile()
{
    const QString svgMime = QStringLiteral("image/svg+xml");
    auto *mime = new QMimeData;
    mime->setData(svgMime, svgPicture());
    const QImage image = rasterPicture(devicePixelRatioF());
    // A null image is left out and the SVG goes alone.
    if (!image.isNull())
        mime->setImageData(image);

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        // The clipboard takes ownership only in setMimeData(), so until then the data is deleted
        // here.
        delete mime;
        return false;
    }
    clipboard->setMimeData(mime);
    // Success is judged by reading the clipboard back and finding the SVG there.
    const QMimeData *now = clipboard->mimeData();
    return now && now->hasFormat(svgMime);
}
#endif

}
