#include "chart/emf.h"
#include "chart/xyplot.h"

#include <QBuffer>
#include <QFontInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QtMath>

#ifdef Q_OS_WIN
#include "win32/clipboard.h"
#else
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#endif

namespace chart {

namespace {
// The family the screen shows, the chart's own choices after it, and a generic family
// last, so that a renderer without any of them still takes a sans-serif face.
QString fontFamilyList(const QWidget &widget)
{
    QStringList families{QFontInfo(widget.font()).family()};
    families += widget.font().families();
    families.removeDuplicates();
    QStringList quoted;
    for (QString family : std::as_const(families))
        quoted << u'\'' + family.replace(u'\'', QStringLiteral("\\'")) + u'\'';
    quoted << QStringLiteral("sans-serif");
    return quoted.join(QStringLiteral(", ")).toHtmlEscaped();
}

// XML takes no control characters but tab, line feed and carriage return, and a text element
// shows those as spaces: in the texts of a picture each stands as U+FFFD, as a box stands for
// it on the screen. A memory name holds whatever bytes the instrument keeps there.
QString withPrintableTexts(const QString &svg)
{
    static const QRegularExpression text(QStringLiteral("<text\\b[^>]*>([^<]*)</text>"));
    QString printable;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &m : text.globalMatch(svg)) {
        QString content = m.captured(1);
        for (QChar &c : content) {
            if (c.category() == QChar::Other_Control)
                c = QChar::ReplacementCharacter;
        }
        printable += QStringView(svg).mid(copied, m.capturedStart(1) - copied);
        printable += content;
        copied = m.capturedEnd(1);
    }
    printable += QStringView(svg).mid(copied);
    return printable;
}
}

QByteArray Tsp_XYPlot::svgPicture() const
{
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    // Without a resolution the writer takes 72 dpi and the picture pastes a third too large.
    generator.setResolution(logicalDpiX());
    generator.setSize(size());
    generator.setViewBox(rect());
    {
        QPainter p(&generator);
        paint(p, rect());
    }
    // The writer names only a font's first family; all text of the chart is in its font.
    static const QRegularExpression family(QStringLiteral("font-family=\"[^\"]*\""));
    const QString list = QStringLiteral("font-family=\"") + fontFamilyList(*this) + u'"';
    return withPrintableTexts(QString::fromUtf8(svg.data()).replace(family, list)).toUtf8();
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
        writer.setPageSize(QPageSize(QSizeF(width() * 72.0 / dpi, height() * 72.0 / dpi), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
        QPainter p(&writer);
        paint(p, rect());
    }
    return pdf.data();
}

QByteArray Tsp_XYPlot::emfPicture() const
{
    EmfDevice emf(size(), logicalDpiX(), logicalDpiY());
    {
        QPainter p(&emf);
        paint(p, rect());
    }
    return emf.data();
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
    if (!image.isNull())
        mime->setImageData(image);

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        delete mime;
        return false;
    }
    clipboard->setMimeData(mime);
    const QMimeData *now = clipboard->mimeData();
    return now && now->hasFormat(svgMime);
}
#endif

}
