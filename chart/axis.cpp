/*
 * Holds the settings of one axis and tells the plot it belongs to what has to be redrawn. Setters
 * store the value unchecked and invalidate the plot even if nothing differs; those for the grid
 * invalidate just the field. Ticks are computed from the current settings on request, so no stored
 * ticks can go stale here.
 */
#include "chart/xyplot.h"

namespace chart {

void Tsp_Axis::changed()
{
    m_plot->invalidateAll();
}

void Tsp_Axis::setSFlags(Flags flags)
{
    m_flags = flags;
    changed();
}

// Takes over a whole set of settings with a single invalidation at the end; the caption is not
// part of it and stays as it was.
void Tsp_Axis::setup(const AxisSetup &setup)
{
    m_flags = setup.SFlags;
    m_min = setup.fMin;
    m_max = setup.fMax;
    m_ticksCount = setup.TicksCount;
    m_labelFormat = setup.LabelFormat;
    m_lineAttr = setup.LineAttr;
    m_gridAttr = setup.GridAttr;
    m_margin = setup.Margin;
    changed();
}

void Tsp_Axis::setMin(double min)
{
    m_min = min;
    changed();
}

void Tsp_Axis::setMax(double max)
{
    m_max = max;
    changed();
}

// Both ends change before the plot is invalidated, once instead of twice.
void Tsp_Axis::setMinMax(double min, double max)
{
    m_min = min;
    m_max = max;
    changed();
}

void Tsp_Axis::setTicksCount(int count)
{
    m_ticksCount = count;
    changed();
}

void Tsp_Axis::setLabelFormat(const QString &picture)
{
    m_labelFormat = picture;
    changed();
}

void Tsp_Axis::setLineAttr(const Tsp_LineAttr &attr)
{
    m_lineAttr = attr;
    changed();
}

void Tsp_Axis::setGridAttr(const Tsp_GridAttr &attr)
{
    m_gridAttr = attr;
    m_plot->invalidateField();
}

void Tsp_Axis::setGridVisible(bool visible)
{
    m_gridAttr.Visible = visible;
    m_plot->invalidateField();
}

void Tsp_Axis::setMargin(int margin)
{
    m_margin = margin;
    changed();
}

void Tsp_Axis::setCaption(const QString &caption)
{
    m_caption = caption;
    changed();
}

TickSet Tsp_Axis::ticks() const
{
    return placeTicks(m_min, m_max, m_ticksCount, isNoTicksLabel(), m_labelFormat);
}

}
