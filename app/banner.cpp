/*
 * Paints two pictures: a 353 by 50 banner of gradient, trace and text, and an icon rasterised from
 * the SVG resource at seven sizes. Both are built anew on each call, with no state kept between
 * calls.
 */
#include "app/banner.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

QPixmap drawBanner(qreal dpr)
{
    const QSize size(353, 50);
    // The pixmap has size times dpr device pixels, while the ratio set on it keeps the painter in
    // 353 by 50 units: at dpr 2 it is 706 by 100.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, size.width(), 0);
    sky.setColorAt(0, QColor(0x10, 0x2a, 0x4a));
    sky.setColorAt(1, QColor(0x2f, 0x6d, 0xa8));
    p.fillRect(QRect(QPoint(0, 0), size), sky);

    // A stylised spectrum across the right half: a noise floor with carriers.
    QPainterPath trace;
    const int left = 186;
    trace.moveTo(left, 42);
    const int peaks[] = {40, 38, 41, 22, 12, 24, 39, 40, 37, 18, 10, 20, 38, 41, 39, 30, 16, 31, 40, 42};
    // The points stand 8 apart from x = 190, so the twentieth lands at 190 + 19 * 8 = 342, still
    // inside the strip. A smaller y is higher up.
    for (int i = 0; i < int(std::size(peaks)); ++i)
        trace.lineTo(left + 4 + i * 8, peaks[i]);
    p.setPen(QPen(QColor(0x6e, 0xe0, 0x6e), 1.6));
    p.drawPath(trace);
    p.setPen(QPen(QColor(0xff, 0x50, 0x50), 1));
    p.drawLine(left, 17, size.width() - 4, 17);

    QFont title;
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 2, 170, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvan"));
    QFont sub;
    sub.setPixelSize(13);
    sub.setItalic(true);
    p.setFont(sub);
    p.setPen(QColor(0xf0, 0xb0, 0x30));
    p.drawText(QRect(12, 30, 170, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Color"));
    return pixmap;
}

QIcon applicationIcon()
{
    // Rendered here rather than left to an icon engine plugin that may be missing.
    QSvgRenderer svg(QStringLiteral(":/images/quorvan-color.svg"));
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        // A new pixmap starts with undefined content, which would show wherever the picture leaves
        // gaps.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        svg.render(&p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
