#pragma once

#include "chart/xyplot.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QStringList>
#include <QTest>

#include <utility>

// A point of a chart's field, `fx` and `fy` its fractions of the field's width
// and height from the top left corner.
inline QPoint inField(const chart::Tsp_XYPlot &chart, double fx, double fy)
{
    const QRect f = chart.fieldRect();
    return QPoint(f.left() + int(f.width() * fx), f.top() + int(f.height() * fy));
}

// Mouse events at `at` on a widget as the window system delivers them, so that
// a right press also brings its context-menu event.
inline void windowMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint at,
                        Qt::KeyboardModifiers keys = {})
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint pos = widget->mapTo(widget->window(), at);
    switch (type) {
    case QEvent::MouseButtonPress:
        QTest::mousePress(window, button, keys, pos);
        break;
    case QEvent::MouseButtonRelease:
        QTest::mouseRelease(window, button, keys, pos);
        break;
    default:
        QTest::mouseMove(window, pos);
        break;
    }
}

// The popup menu that a right click at `at` opened, or null; the click's
// release lands on the menu as it does on screen.
inline QMenu *rightClickMenu(QWidget *chart, QPoint at)
{
    windowMouse(chart, QEvent::MouseButtonPress, Qt::RightButton, at);
    windowMouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, at);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Each entry as "text | shortcut | enabled or disabled".
inline QStringList entriesOf(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        entries << action->text() + QStringLiteral(" | ") + action->shortcut().toString() + QStringLiteral(" | ")
                + (action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    return entries;
}

// Chooses an entry of an open menu with the mouse.
inline void choose(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no entry ") + text));
}

// The rows of an exported CSV read back: frequencies and levels.
inline std::pair<QList<double>, QList<double>> csvValues(const QByteArray &csv)
{
    std::pair<QList<double>, QList<double>> values;
    const QList<QByteArray> lines = csv.split('\n');
    const qsizetype header = lines.indexOf("frequency_mhz,level_dbuv");
    for (qsizetype i = header + 1; header >= 0 && i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        if (cells.size() != 2)
            continue;
        values.first << cells[0].toDouble();
        values.second << cells[1].toDouble();
    }
    return values;
}

template<size_t N>
QList<double> shownPoints(const std::array<double, N> &values)
{
    return QList<double>(values.begin(), values.begin() + 248);
}

// A drag across the middle of the chart's field with the gesture's keys held
// (Shift zooms, Ctrl pans); no keys, no drag.
inline void dragAcrossField(chart::Tsp_XYPlot *chart, Qt::KeyboardModifiers keys)
{
    if (keys == Qt::NoModifier)
        return;
    const QRect field = chart->fieldRect();
    const QPoint a = field.topLeft() + QPoint(field.width() / 4, field.height() / 4);
    const QPoint b = a + QPoint(field.width() / 3, field.height() / 3);
    QTest::mousePress(chart, Qt::LeftButton, keys, a);
    QTest::mouseMove(chart, b);
    QTest::mouseRelease(chart, Qt::LeftButton, keys, b);
}
