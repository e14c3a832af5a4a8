#include "chart/picture.h"

#include "chart/emf.h"

#include <QBuffer>
#include <QFontInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QtMath>

namespace chart {

namespace {
// The family the screen shows, the font's own choices after it, and a generic family
// last, so that a renderer without any of them still takes a sans-serif face.
QString fontFamilyList(const QFont &font)
{
    QStringList families{QFontInfo(font).family()};
    families += font.families();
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
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString withPrintableTexts(const QString &svg)
{
    static const QRegularExpression text(QStringLiteral("<text\\b[^>]*>([^<]*)</text>"));
    QString printableSvg;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &m : text.globalMatch(svg)) {
        printableSvg += QStringView(svg).mid(copied, m.capturedStart(1) - copied);
        printableSvg += printable(m.captured(1));
        copied = m.capturedEnd(1);
    }
    printableSvg += QStringView(svg).mid(copied);
    return printableSvg;
}
}

QByteArray svgPicture(QSize size, int dpi, const QFont &font, const PaintPicture &paint, const PictureInfo &info)
{
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    // Without a resolution the writer takes 72 dpi and the picture pastes a third too large.
    generator.setResolution(dpi);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    // The writer puts the title and the description in as given, where a memory name's '<' or
    // '&' would break the XML.
    if (!info.title.isEmpty())
        generator.setTitle(printable(info.title).toHtmlEscaped());
    if (!info.creator.isEmpty())
        generator.setDescription(printable(info.creator).toHtmlEscaped());
    {
        QPainter p(&generator);
        paint(p, QRect(QPoint(), size));
    }
    // The writer names only a font's first family; all text of the picture is in one family.
    static const QRegularExpression family(QStringLiteral("font-family=\"[^\"]*\""));
    const QString list = QStringLiteral("font-family=\"") + fontFamilyList(font) + u'"';
    return withPrintableTexts(QString::fromUtf8(svg.data()).replace(family, list)).toUtf8();
}

QImage rasterPicture(QSize size, qreal dpr, const PaintPicture &paint)
{
    QImage image(qCeil(size.width() * dpr), qCeil(size.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    paint(p, QRect(QPoint(), size));
    return image;
}

QByteArray pdfPicture(QSize size, int dpi, const PaintPicture &paint, const PictureInfo &info)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        // One page of the picture's size, at the screen's logical resolution.
        writer.setResolution(dpi);
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / dpi, size.height() * 72.0 / dpi), QPageSize::Point,
                                     QString(), QPageSize::ExactMatch));
        if (!info.title.isEmpty())
            writer.setTitle(printable(info.title));
        if (!info.creator.isEmpty())
            writer.setCreator(printable(info.creator));
        QPainter p(&writer);
        paint(p, QRect(QPoint(), size));
    }
    return pdf.data();
}

QByteArray emfPicture(QSize size, int dpiX, int dpiY, const PaintPicture &paint)
{
    EmfDevice emf(size, dpiX, dpiY);
    {
        QPainter p(&emf);
        paint(p, QRect(QPoint(), size));
    }
    return emf.data();
}

}
