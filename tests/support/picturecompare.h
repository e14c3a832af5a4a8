#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdlib>

inline int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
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

// Pixels of `image` in `area` with no pixel of like colour (each channel within
// 64) within a pixel of them in `other`.
inline int unmatched(const QImage &image, const QImage &other, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = other.valid(x + dx, y + dy)
                        && channelDifference(image.pixel(x, y), other.pixel(x + dx, y + dy)) <= 64;
            count += !near;
        }
    }
    return count;
}
