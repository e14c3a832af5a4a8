#pragma once

#include "chart/axismap.h"
#include "chart/ticks.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPointer>
#include <QPolygonF>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace chart {
class Tsp_XYPlot;
class Tsp_XYDataSeries;
class Tsp_XYLine;
class Tsp_LineMarker;
struct AxisSetup;

// The parts of a polyline inside a box, each a polyline of its own.
QList<QPolygonF> clipPolyline(const QPolygonF &line, const QRectF &box);

struct Tsp_LineAttr
{
    QColor Color = Qt::black;
    int Width = 1;
    bool Visible = true;
    Qt::PenStyle Style = Qt::SolidLine;
};

struct Tsp_GridAttr
{
    QColor Color = Qt::gray;
    bool Visible = false;
};

// One of the four axes of a plot; every change redraws the plot.
class Tsp_Axis
{
public:
    enum Flag {
        Vertical = 1,
        Inversed = 2,
        NoTicksLines = 8,
        NoTicksLabel = 16,
        OuterSide = 32,
        AutoMin = 64,
        AutoMax = 128,
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    Flags SFlags() const { return m_flags; }
    void setSFlags(Flags flags);
    bool isInversed() const { return m_flags & Inversed; }
    bool TicksLines() const { return !(m_flags & NoTicksLines); }
    bool isNoTicksLabel() const { return m_flags & NoTicksLabel; }
    bool isAutoMin() const { return m_flags & AutoMin; }
    bool isAutoMax() const { return m_flags & AutoMax; }

    // Everything a window sets on an axis when it builds its chart, in one redraw.
    void setup(const AxisSetup &setup);

    double fMin() const { return m_min; }
    double fMax() const { return m_max; }
    void setMin(double min);
    void setMax(double max);
    void setMinMax(double min, double max);

    int TicksCount() const { return m_ticksCount; }
    void setTicksCount(int count);
    QString LabelFormat() const { return m_labelFormat; }
    void setLabelFormat(const QString &picture);
    Tsp_LineAttr LineAttr() const { return m_lineAttr; }
    void setLineAttr(const Tsp_LineAttr &attr);
    Tsp_GridAttr GridAttr() const { return m_gridAttr; }
    void setGridAttr(const Tsp_GridAttr &attr);
    void setGridVisible(bool visible);
    int Margin() const { return m_margin; }
    void setMargin(int margin);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    TickSet ticks() const;

private:
    friend class Tsp_XYPlot;
    explicit Tsp_Axis(Tsp_XYPlot *plot)
        : m_plot(plot)
    {}
    void changed();
    // Range changes made by the plot itself redraw once, by the plot.
    void setRangeQuietly(double min, double max)
    {
        m_min = min;
        m_max = max;
    }

    Tsp_XYPlot *m_plot;
    Flags m_flags;
    double m_min = 0;
    double m_max = 10;
    int m_ticksCount = 5;
    QString m_labelFormat = QStringLiteral("###0.##");
    Tsp_LineAttr m_lineAttr;
    Tsp_GridAttr m_gridAttr;
    int m_margin = 4;
    QString m_caption;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Tsp_Axis::Flags)

// The settings of Tsp_Axis::setup(), named as the axis's own properties.
struct AxisSetup
{
    Tsp_Axis::Flags SFlags;
    double fMin;
    double fMax;
    int TicksCount;
    QString LabelFormat;
    Tsp_LineAttr LineAttr;
    Tsp_GridAttr GridAttr;
    int Margin;
};

// A QPainter chart: four axes around a field, line series and line markers
// drawn in it, rubber-band zoom, pan and restore with the mouse, and a vector
// copy to the clipboard.
class Tsp_XYPlot : public QWidget
{
    Q_OBJECT
public:
    enum BorderStyle { bs_None, bs_BoldRect, bs_BlackRect };
    enum class Gesture { Idle, RubberBand, Pan };

    explicit Tsp_XYPlot(QWidget *parent = nullptr);
    ~Tsp_XYPlot() override;

    Tsp_Axis *LeftAxis() { return &m_axes[Left]; }
    Tsp_Axis *BottomAxis() { return &m_axes[Bottom]; }
    Tsp_Axis *RightAxis() { return &m_axes[Right]; }
    Tsp_Axis *TopAxis() { return &m_axes[Top]; }

    QColor Color() const { return m_color; }
    void setColor(const QColor &color);
    QColor FieldColor() const { return m_fieldColor; }
    void setFieldColor(const QColor &color);
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);
    bool BufferedDisplay() const { return m_buffered; }
    void setBufferedDisplay(bool buffered);
    Qt::CursorShape PanCursor() const { return m_panCursor; }
    void setPanCursor(Qt::CursorShape shape) { m_panCursor = shape; }

    // Draws the complete chart into `rect` of any painter: screen, SVG, image.
    void paint(QPainter &painter, const QRect &rect) const;

    // The field for the widget's current size, and the value map of an axis on it.
    QRect fieldRect() const;
    // Where the legend of the titled lines stands: in a band above the field, one row for
    // each; empty without one.
    QRect legendRect() const;
    AxisMap axisMap(const Tsp_Axis *axis) const;

    // The off-screen picture of a buffered chart, brought up to date; redraws only
    // the field when nothing outside it changed.
    const QImage &bufferedImage();

    // Puts the chart at its current size on the clipboard, in place of what it held:
    // on Windows as its enhanced metafile alone, elsewhere as SVG with a raster
    // image of the same picture; false when the clipboard did not take it.
    bool CopyToClipboardMetafile();
    // The chart at its current size as the screen shows it: an SVG picture,
    // a raster image at a device pixel ratio, a one-page vector PDF, an
    // enhanced metafile in the screen's pixels.
    QByteArray svgPicture() const;
    QImage rasterPicture(qreal devicePixelRatio) const;
    QByteArray pdfPicture() const;
    QByteArray emfPicture() const;

    Gesture gesture() const { return m_gesture; }
    bool hasSavedRanges() const { return m_saved.has_value(); }

signals:
    // A left press on the chart released over the chart, the end of a gesture included.
    void clicked();
    void doubleClicked();
    // A right click, or the keyboard's menu key, while no left-button gesture
    // or click is under way; at the position on the screen.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class Tsp_Axis;
    friend class Tsp_XYDataSeries;
    friend class Tsp_LineMarker;

    enum Side { Left, Bottom, Right, Top };
    using Ranges = std::array<std::pair<double, double>, 4>;

    struct Layout
    {
        QRect field;
        QRect legend;
        std::array<TickSet, 4> ticks;
        std::array<AxisMap, 4> maps;
        std::array<QList<int>, 4> labelWidths;
    };

    Layout layoutFor(const QRect &rect) const;
    int borderWidth() const;

    void paintFrame(QPainter &p, const QRect &rect, const Layout &layout) const;
    void paintField(QPainter &p, const Layout &layout, const QRegion &area = QRegion()) const;
    void paintBackground(QPainter &p, const QRect &rect, const Layout &layout) const;
    void paintAxes(QPainter &p, const Layout &layout) const;
    void paintLabels(QPainter &p, const Layout &layout) const;
    void paintCaptions(QPainter &p, const QRect &rect, const Layout &layout) const;
    void paintGrid(QPainter &p, const Layout &layout) const;
    void paintMarkers(QPainter &p, const Layout &layout, int whenDraw) const;
    void paintTrace(QPainter &p, const Layout &layout) const;
    void paintLegend(QPainter &p, const Layout &layout) const;
    QList<const Tsp_XYLine *> legendLines() const;
    void paintBorder(QPainter &p, const QRect &rect) const;

    void attachSeries(Tsp_XYDataSeries *series);
    void detachSeries(Tsp_XYDataSeries *series);
    void attachMarker(Tsp_LineMarker *marker);
    void detachMarker(Tsp_LineMarker *marker);
    void seriesPointsChanged(const Tsp_XYDataSeries *series);
    void fitAutomaticRanges();

    void invalidateAll();
    void invalidateField();
    void invalidateMarker(const Tsp_LineMarker *marker);
    QRect markerBand(const Tsp_LineMarker *marker) const;

    Ranges ranges() const;
    void setRanges(const Ranges &ranges);
    void saveRangesOnce();
    void paintRubberBand(QPainter &p) const;
    void beginGesture(QMouseEvent *event);
    void finishGesture(const QPoint &pos);

    std::array<Tsp_Axis, 4> m_axes;
    QColor m_color = Qt::white;
    QColor m_fieldColor = Qt::white;
    BorderStyle m_borderStyle = bs_None;
    bool m_buffered = false;
    Qt::CursorShape m_panCursor = Qt::ArrowCursor;

    QList<Tsp_XYDataSeries *> m_series;
    QList<Tsp_LineMarker *> m_markers;

    QImage m_buffer;
    bool m_frameDirty = true;
    bool m_fieldDirty = true;
    Layout m_bufferLayout; // the layout the buffer was drawn with, while the frame is clean
    QRegion m_dirtyBands; // field strips to redraw when only markers moved

    Gesture m_gesture = Gesture::Idle;
    QPoint m_pressPos;
    QPoint m_lastPos;
    bool m_clickArmed = false;
    std::optional<Ranges> m_saved;
};

// Points of a series; changing them refits the automatic axes of its plot.
class Tsp_XYDataSeries : public QObject
{
    Q_OBJECT
public:
    explicit Tsp_XYDataSeries(QObject *parent = nullptr);
    ~Tsp_XYDataSeries() override;

    void setPlot(Tsp_XYPlot *plot);
    Tsp_XYPlot *Plot() const { return m_plot; }

    void Clear();
    void AddXYArrays(const double *x, const double *y, int count);
    double GetX(int index) const { return m_x.at(size_t(index)); }
    double GetY(int index) const { return m_y.at(size_t(index)); }
    const std::vector<double> &Ys() const { return m_y; }
    int Count() const { return int(m_x.size()); }

    // A series that does not fit the axes leaves their automatic ranges to the others.
    bool FitsAxes() const { return m_fitsAxes; }
    void setFitsAxes(bool fits);

    // The name the plot's legend gives the series; no legend entry while empty.
    QString Title() const { return m_title; }
    void setTitle(const QString &title);

protected:
    void redraw();

private:
    friend class Tsp_XYPlot;
    QPointer<Tsp_XYPlot> m_plot;
    std::vector<double> m_x;
    std::vector<double> m_y;
    bool m_fitsAxes = true;
    QString m_title;
};

// A series drawn as straight segments from point to point; point marks are not drawn.
class Tsp_XYLine : public Tsp_XYDataSeries
{
    Q_OBJECT
public:
    using Tsp_XYDataSeries::Tsp_XYDataSeries;

    Tsp_LineAttr LineAttr() const { return m_lineAttr; }
    void setLineAttr(const Tsp_LineAttr &attr);
    void setLineWidth(int width);

private:
    Tsp_LineAttr m_lineAttr;
};

class Tsp_LineMarker : public QObject
{
    Q_OBJECT
public:
    enum Orientation { loHorizontal, loVertical };
    enum WhenDrawMode { dmBeforeSeries, dmAfterSeries };

    explicit Tsp_LineMarker(QObject *parent = nullptr);
    ~Tsp_LineMarker() override;

    void setPlot(Tsp_XYPlot *plot);
    Tsp_XYPlot *Plot() const { return m_plot; }

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation);
    WhenDrawMode WhenDraw() const { return m_whenDraw; }
    void setWhenDraw(WhenDrawMode mode);
    QPen Pen() const { return m_pen; }
    void setPen(const QPen &pen);
    double Position() const { return m_position; }
    void setPosition(double position);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

private:
    friend class Tsp_XYPlot;
    void redraw();
    // Position and visibility changes touch only the strips of the old and the new line.
    void moveLine(const std::function<void()> &change);

    QPointer<Tsp_XYPlot> m_plot;
    Orientation m_orientation = loHorizontal;
    WhenDrawMode m_whenDraw = dmAfterSeries;
    QPen m_pen = QPen(Qt::black, 1);
    double m_position = 0;
    bool m_visible = true;
};

}
