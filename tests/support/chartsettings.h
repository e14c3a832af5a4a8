#pragma once

#include "chart/xyplot.h"

#include <QColor>
#include <QTest>

#include <optional>

// One of the chart's four axes: "left", "bottom", "right" or "top".
inline chart::Tsp_Axis *axisNamed(chart::Tsp_XYPlot *plot, const QString &axis)
{
    return axis == QLatin1String("left")  ? plot->LeftAxis()
        : axis == QLatin1String("bottom") ? plot->BottomAxis()
        : axis == QLatin1String("right")  ? plot->RightAxis()
                                          : plot->TopAxis();
}

// A table of the four axes of a window's chart as its design gives them, one row per axis.
inline void axisSettingsColumns()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QColor>("grid");
    QTest::addColumn<bool>("gridShown");
    QTest::addColumn<int>("lineWidth");
}

inline void compareAxisSettings(chart::Tsp_XYPlot *plot)
{
    QFETCH(QString, axis);
    QFETCH(int, flags);
    QFETCH(int, margin);
    QFETCH(int, ticks);
    QFETCH(QString, format);
    QFETCH(QColor, grid);
    QFETCH(bool, gridShown);
    QFETCH(int, lineWidth);
    const chart::Tsp_Axis *a = axisNamed(plot, axis);
    QCOMPARE(int(a->SFlags()), flags);
    QCOMPARE(a->Margin(), margin);
    QCOMPARE(a->TicksCount(), ticks);
    QCOMPARE(a->LabelFormat(), format);
    QCOMPARE(a->GridAttr().Color, grid);
    QCOMPARE(a->GridAttr().Visible, gridShown);
    QCOMPARE(a->LineAttr().Color, QColor(Qt::black));
    QCOMPARE(a->LineAttr().Width, lineWidth);
    QVERIFY(a->LineAttr().Visible);
}

// The mouse cursor while a Ctrl drag pans the chart, from `from` to `to`; none unless
// the drag pans and the cursor is back as it was after it.
inline std::optional<Qt::CursorShape> cursorWhilePanning(chart::Tsp_XYPlot *chart, QPoint from, QPoint to)
{
    const Qt::CursorShape before = chart->cursor().shape();
    QTest::mousePress(chart, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(chart, to);
    const bool panning = chart->gesture() == chart::Tsp_XYPlot::Gesture::Pan;
    const Qt::CursorShape during = chart->cursor().shape();
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::ControlModifier, to);
    if (!panning || chart->cursor().shape() != before)
        return std::nullopt;
    return during;
}
