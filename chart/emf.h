#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>

#include <memory>

namespace chart {

class EmfPaintEngine;

// A paint device that records what QPainter draws on it as an enhanced metafile.
// Its logical units are the device pixels of a reference screen of the given
// resolution, so that the picture plays back at the size it was drawn at.
// Drawn: filled rectangles, lines, polylines, polygons (paths as polygons), text
// in the painter's font, clipping. Thin dashed and dotted lines take the player's
// pattern of their kind, wide ones are solid. Not drawn: images, gradients (their
// first colour is taken), translucency (colours are opaque).
class EmfDevice : public QPaintDevice
{
public:
    EmfDevice(QSize size, int dpiX, int dpiY);
    ~EmfDevice() override;

    QPaintEngine *paintEngine() const override;
    // The metafile once a painter has ended on the device; empty before.
    QByteArray data() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    std::unique_ptr<EmfPaintEngine> m_engine;
};

}
