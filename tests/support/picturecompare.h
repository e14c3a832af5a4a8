#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdlib>

// An SVG drawn at a size, as a program pasting it at its own size shows it.
inline QImage renderSvg(const QByteArray &svg, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
    return image;
}

inline int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// Each pixel replaced by the mean of its 3x3 neighbourhood: an antialiased line spread
// over two pixels and the aliased line in one of them come out alike, a line a pixel
// away or missing does not.
inline QImage blurred(const QImage &source)
{
    const QImage in = source.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            int sum[4] = {}, n = 0;
            for (int v = std::max(0, y - 1); v <= std::min(in.height() - 1, y + 1); ++v) {
                for (int u = std::max(0, x - 1); u <= std::min(in.width() - 1, x + 1); ++u) {
                    const QRgb p = in.pixel(u, v);
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                    ++n;
                }
            }
            out.setPixel(x, y, qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
        }
    }
    return out;
}

// The largest channel difference in `area` between two pictures of one size once both are blurred.
inline int blurredDifference(const QImage &a, const QImage &b, const QRect &area)
{
    const QImage ba = blurred(a), bb = blurred(b);
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            largest = std::max(largest, channelDifference(ba.pixel(x, y), bb.pixel(x, y)));
    return largest;
}

// Pixels outside `field` (and outside `besides`) in which two pictures of one size differ at all.
inline int differingOutside(const QImage &a, const QImage &b, const QRect &field, const QRegion &besides = {})
{
    const QImage ia = a.convertToFormat(QImage::Format_ARGB32), ib = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < ia.height(); ++y)
        for (int x = 0; x < ia.width(); ++x)
            count += !field.contains(x, y) && !besides.contains(QPoint(x, y)) && ia.pixel(x, y) != ib.pixel(x, y);
    return count;
}

// Pixels of `area` that have exactly the given colour.
inline int countColour(const QImage &image, const QRect &area, QColor colour)
{
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += image.pixelColor(x, y) == colour;
    return hits;
}

// Pixels of `image` that `ink` (taking a QRgb) counts as ink, with no such pixel within
// `reach` of them in `other`: what one picture draws where the other draws nothing near.
template<typename Ink>
int strayInk(const QImage &image, const QImage &other, int reach, Ink ink)
{
    const auto inked = [&](const QImage &i, int x, int y) { return i.valid(x, y) && ink(i.pixel(x, y)); };
    int stray = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            bool near = !inked(image, x, y);
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx)
                    near = inked(other, x + dx, y + dy);
            stray += !near;
        }
    }
    return stray;
}
