/*
 * Ties data series and markers to the plot that draws them and tells it what to repaint after a
 * change. Objects join and leave a plot through setPlot or leave it in the destructor, and without
 * a plot the setters only store their values. Changed points go to seriesPointsChanged, changes
 * the legend shows to invalidateAll, and the rest to the field or the one marker.
 */
#include "chart/xyplot.h"

namespace chart {

Tsp_XYDataSeries::Tsp_XYDataSeries(QObject *parent)
    : QObject(parent)
{}

Tsp_XYDataSeries::~Tsp_XYDataSeries()
{
    if (m_plot)
        m_plot->detachSeries(this);
}

void Tsp_XYDataSeries::setPlot(Tsp_XYPlot *plot)
{
    if (m_plot == plot)
        return;
    // The old plot is told while m_plot still names it, the new one only once m_plot is set.
    if (m_plot)
        m_plot->detachSeries(this);
    m_plot = plot;
    if (m_plot)
        m_plot->attachSeries(this);
}

void Tsp_XYDataSeries::Clear()
{
    m_x.clear();
    m_y.clear();
    if (m_plot)
        m_plot->seriesPointsChanged(this);
}

void Tsp_XYDataSeries::AddXYArrays(const double *x, const double *y, int count)
{
    if (count <= 0)
        return;
    // Both arrays must hold count values; growing together keeps m_x[i] and m_y[i] one point.
    m_x.insert(m_x.end(), x, x + count);
    m_y.insert(m_y.end(), y, y + count);
    if (m_plot)
        m_plot->seriesPointsChanged(this);
}

void Tsp_XYDataSeries::setFitsAxes(bool fits)
{
    m_fitsAxes = fits;
    if (m_plot)
        m_plot->seriesPointsChanged(this);
}

void Tsp_XYDataSeries::setTitle(const QString &title)
{
    const bool named = !m_title.isEmpty();
    m_title = title;
    // Clearing a title must still remove its legend row; only a change from empty to empty needs
    // no repaint.
    if (m_plot && (named || !m_title.isEmpty()))
        m_plot->invalidateAll();
}

void Tsp_XYDataSeries::redraw()
{
    // The legend outside the field shows a titled line's colour and width.
    if (m_plot && !m_title.isEmpty())
        m_plot->invalidateAll();
    else if (m_plot)
        m_plot->invalidateField();
}

void Tsp_XYLine::setLineAttr(const Tsp_LineAttr &attr)
{
    m_lineAttr = attr;
    redraw();
}

void Tsp_XYLine::setLineWidth(int width)
{
    m_lineAttr.Width = width;
    redraw();
}

Tsp_LineMarker::Tsp_LineMarker(QObject *parent)
    : QObject(parent)
{}

Tsp_LineMarker::~Tsp_LineMarker()
{
    if (m_plot)
        m_plot->detachMarker(this);
}

void Tsp_LineMarker::setPlot(Tsp_XYPlot *plot)
{
    if (m_plot == plot)
        return;
    if (m_plot)
        m_plot->detachMarker(this);
    m_plot = plot;
    if (m_plot)
        m_plot->attachMarker(this);
}

void Tsp_LineMarker::setOrientation(Orientation orientation)
{
    m_orientation = orientation;
    redraw();
}

void Tsp_LineMarker::setWhenDraw(WhenDrawMode mode)
{
    m_whenDraw = mode;
    redraw();
}

void Tsp_LineMarker::setPen(const QPen &pen)
{
    m_pen = pen;
    redraw();
}

void Tsp_LineMarker::setPosition(double position)
{
    moveLine([&] { m_position = position; });
}

void Tsp_LineMarker::setVisible(bool visible)
{
    moveLine([&] { m_visible = visible; });
}

void Tsp_LineMarker::moveLine(const std::function<void()> &change)
{
    // A move from 10 to 20 affects two places: the old one is reported before the change, the new
    // one after it.
    if (m_plot)
        m_plot->invalidateMarker(this);
    change();
    if (m_plot)
        m_plot->invalidateMarker(this);
}

void Tsp_LineMarker::redraw()
{
    if (m_plot)
        m_plot->invalidateField();
}

}
