/*
 * Tests charts with Qt Test at two levels: value-in, value-out checks of label text, tick
 * positions, axis mapping and line clipping, and checks of whole plots driven by simulated mouse
 * events or exported as SVG and PDF. Table-driven tests take their rows from a matching _data
 * slot. The gesture tests build a fresh PlotFixture, turn pixel positions into axis values through
 * the plot's current maps, send the mouse events, then compare the axis ranges. Expected values
 * have to be read before the event that changes the ranges, because the same pixel means another
 * value afterwards.
 */
#include "chart/axismap.h"
#include "chart/labelformat.h"
#include "chart/ticks.h"
#include "chart/xyplot.h"
#include "support/chartmenu.h"

#include <QFontInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Ends of an axis range, lower value first. sameRange compares end by end, so a range written high
// to low does not match.
struct Range
{
    double min;
    double max;
};

Range rangeOf(chart::Tsp_Axis *axis)
{
    return {axis->fMin(), axis->fMax()};
}

// qFuzzyCompare works with a relative tolerance, so an expected end of 0 is met only by an exact
// 0. The tests that expect 0..100 therefore demand that the lower end is untouched or restored
// exactly, not merely close.
bool sameRange(chart::Tsp_Axis *axis, Range r)
{
    return qFuzzyCompare(axis->fMin(), r.min) && qFuzzyCompare(axis->fMax(), r.max);
}

// A plot with fixed 0..100 axes, the left one reversed, shown at a known size.
class PlotFixture
{
public:
    // Gives all four axes the same range, so that a zoom or pan can be checked on each of them
    // from known numbers. Tests that need other flags or ranges set them after construction.
    PlotFixture()
    {
        plot.resize(400, 300);
        for (chart::Tsp_Axis *axis : {plot.LeftAxis(), plot.BottomAxis(), plot.RightAxis(), plot.TopAxis()})
            axis->setMinMax(0, 100);
        // Pixel rows grow downwards, so on this reversed axis the value grows with the row: 0 lies
        // at the top of the field and 100 at the bottom. The right axis is not reversed, which
        // lets one vertical drag test both directions.
        plot.LeftAxis()->setSFlags(chart::Tsp_Axis::Vertical | chart::Tsp_Axis::Inversed);
        plot.RightAxis()->setSFlags(chart::Tsp_Axis::Vertical | chart::Tsp_Axis::NoTicksLabel
                                    | chart::Tsp_Axis::OuterSide);
        plot.TopAxis()->setSFlags(chart::Tsp_Axis::NoTicksLabel | chart::Tsp_Axis::OuterSide);
        // Differs from the arrow shape on purpose of the pan test, which tells by the shape
        // whether a pan is running.
        plot.setPanCursor(Qt::SizeAllCursor);
        // Qt holds back the resize event of a hidden widget until it is shown, so the plot is
        // shown before any test asks for pixel positions.
        plot.show();
    }

    // Value of a pixel column on the bottom axis and of a pixel row on the left axis.
    double xValue(int x) { return plot.axisMap(plot.BottomAxis()).toValue(x); }
    // Uses the map as it is at the time of the call. After a zoom or pan the same row gives a
    // different value.
    double yValue(int y) { return plot.axisMap(plot.LeftAxis()).toValue(y); }

    // Sends a complete left-button gesture. The modifier keys go with the press and the release
    // only, since mouseMove takes none, so the plot has to remember which gesture the press began.
    // The halfway move makes it handle more than one step.
    void drag(Qt::KeyboardModifiers keys, QPoint from, QPoint to)
    {
        QTest::mousePress(&plot, Qt::LeftButton, keys, from);
        QTest::mouseMove(&plot, (from + to) / 2);
        QTest::mouseMove(&plot, to);
        QTest::mouseRelease(&plot, Qt::LeftButton, keys, to);
    }

    chart::Tsp_XYPlot plot;
};
}

// Qt Test runs the private slots in the order of declaration and calls a slot with the suffix
// _data first to fill the table for its namesake. The class has no data members, so no test
// depends on what another left behind.
class TestChart : public QObject
{
    Q_OBJECT
private slots:
    void labelPicture_data();
    void labelPicture();
    void tickPlacement_data();
    void tickPlacement();
    void ticksAfterZoomingBelowTheValuesResolution();
    void evenTicksHaveNoLabels();
    void axisMapWithReversedEnds();
    void plotMapsReversedAxes();
    void automaticRangeFollowsPoints();
    void rubberBandZoomsBothDirections();
    void tinyRubberBandChangesNothing();
    void panShiftsRangesWithPanCursor();
    void restoreReturnsToFirstSavedRanges();
    void secondRestoreDoesNothing();
    void newPointsDuringGestureKeepIt();
    void clickNeedsReleaseOverChart();
    void clipPolylineKeepsWhatLiesInTheBox_data();
    void clipPolylineKeepsWhatLiesInTheBox();
    void svgHasTheScreensSizeAndFontFamilies_data();
    void svgHasTheScreensSizeAndFontFamilies();
    void pdfPageHasTheChartsSizeNearAStandardPage();
};

void TestChart::labelPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // The picture has two places before the point, yet all four digits must appear: the places do
    // not limit the integer part.
    QTest::newRow("integer part in full") << "##.#" << 1000.0 << "1000";
    QTest::newRow("one decimal") << "##.#" << 9.2 << "9.2";
    QTest::newRow("zero decimal dropped") << "##.#" << 12.0 << "12";
    QTest::newRow("rounded to the picture") << "##.#" << 9.26 << "9.3";
    // A # before the point lets the zero go, while a 0 there forces it: 0.5 gives .5 with this
    // picture, and 0.75 gives 0.75 with ###0.## below.
    QTest::newRow("no integer digit required") << "##.#" << 0.5 << ".5";
    QTest::newRow("zero with required digit") << "###0.##" << 0.0 << "0";
    QTest::newRow("two decimals") << "###0.##" << 12.25 << "12.25";
    QTest::newRow("trailing zero dropped") << "###0.##" << 12.5 << "12.5";
    // Two decimals turn 12.999 into 13.00. The carry reaches the integer part, and the zeros it
    // leaves are then dropped along with the point.
    QTest::newRow("rounding carries") << "###0.##" << 12.999 << "13";
    QTest::newRow("leading zero required") << "###0.##" << 0.75 << "0.75";
    QTest::newRow("negative") << "###0.##" << -3.1 << "-3.1";
    // The sign has to be decided after rounding: -0.001 becomes 0.00, and a label of -0 would be
    // wrong.
    QTest::newRow("negative rounding to zero") << "###0.##" << -0.001 << "0";
    QTest::newRow("level picture") << "###.##" << 45.0 << "45";
    QTest::newRow("required decimals kept") << "0.00" << 1.5 << "1.50";
    // No place in this picture requires a digit, so a plain application of the rules would leave
    // an empty label for 0. A single 0 is expected instead.
    QTest::newRow("nothing left prints zero") << "##.#" << 0.0 << "0";
}

void TestChart::labelPicture()
{
    QFETCH(QString, picture);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(chart::formatLabel(value, picture), text);
}

void TestChart::tickPlacement_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("ticks");

    // With 13 ticks there are 12 gaps, and 120 / 12 gives a step of exactly 10. Both ends lie on
    // the grid and get a tick.
    QTest::newRow("TV level axis") << 10.0 << 130.0 << 13 << 10.0 << 10.0 << 13;
    QTest::newRow("SAT level axis") << 30.0 << 90.0 << 13 << 30.0 << 5.0 << 13;
    // 8.4 over 16 gaps is 0.525, and the expected step is the rounder 0.5. The ticks run from 1.0
    // to 9.0, inside the range, and still number 17.
    QTest::newRow("start range of the frequency axis") << 0.8 << 9.2 << 17 << 1.0 << 0.5 << 17;
    QTest::newRow("range given high to low") << 90.0 << 30.0 << 13 << 30.0 << 5.0 << 13;
    // The count is a wish, not a promise: 1260 over 16 gaps is 78.75, the expected step is 100,
    // and only the twelve multiples from 1000 to 2100 fit.
    QTest::newRow("satellite band") << 920.0 << 2180.0 << 17 << 1000.0 << 100.0 << 12;
    QTest::newRow("ends off the grid") << -0.225 << 9.225 << 10 << 0.0 << 1.0 << 10;
    // A span of 0.08 over 4 gaps gives 0.02. The grid is made of multiples of the step, so the
    // first tick is 0.12 and not the lower end 0.11.
    QTest::newRow("small span") << 0.11 << 0.19 << 5 << 0.12 << 0.02 << 4;
}

void TestChart::tickPlacement()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, count);
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(int, ticks);

    const chart::TickSet set = chart::placeTicks(min, max, count, false, QStringLiteral("###0.##"));
    // A failing QCOMPARE leaves the function, so the loop below cannot read past the end of a list
    // that is too short.
    QCOMPARE(set.values.size(), ticks);
    QCOMPARE(set.labels.size(), ticks);
    for (int i = 0; i < ticks; ++i) {
        const double expected = first + i * step;
        // The tolerance is a millionth of the step, so it suits a step of 0.02 as well as one of
        // 100.
        QVERIFY2(qAbs(set.values[i] - expected) < step * 1e-6,
                 qPrintable(QStringLiteral("tick %1 at %2").arg(i).arg(set.values[i])));
        // The label is compared with the text of the ideal value, so a small rounding error in the
        // tick position must not show in its label.
        QCOMPARE(set.labels[i], chart::formatLabel(expected, u"###0.##"));
    }
}

void TestChart::ticksAfterZoomingBelowTheValuesResolution()
{
    // Far below the resolution of doubles near 10^6: must end, with few ticks.
    const chart::TickSet set = chart::placeTicks(1e6, 1e6 + 1e-9, 17, false, QStringLiteral("##.#"));
    // Doubles near 10^6 are about 1.2e-10 apart, so this range holds only about nine different
    // values, fewer than the 17 ticks asked for. The limit of 18 allows one tick more than that
    // count and catches a loop whose value hardly advances.
    QVERIFY(!set.values.isEmpty() && set.values.size() <= 18);
    QCOMPARE(set.labels.size(), set.values.size());
    for (double v : set.values)
        QVERIFY(v >= 1e6 - 1e-6 && v <= 1e6 + 1e-6);
}

void TestChart::evenTicksHaveNoLabels()
{
    const chart::TickSet set = chart::placeTicks(0, 10, 5, true, QStringLiteral("###0.##"));
    // In even mode the range is divided exactly, with no rounding to a handsome step: 10 / 4 gives
    // 2.5, and both ends get a tick.
    QCOMPARE(set.values, (QList<double>{0, 2.5, 5, 7.5, 10}));
    QVERIFY(set.labels.isEmpty());
}

void TestChart::axisMapWithReversedEnds()
{
    const chart::AxisMap normal(0, 100, 10, 110);
    // The same values with the pixel ends swapped. 25 lies 25 pixels from the end that belongs to
    // 0, which is 10 + 25 = 35 above and 110 - 25 = 85 here.
    const chart::AxisMap reversed(0, 100, 110, 10);
    QCOMPARE(normal.toPixel(25), 35.0);
    QCOMPARE(reversed.toPixel(25), 85.0);
    QCOMPARE(reversed.toValue(85), 25.0);
    // Values outside the range are extrapolated and not clamped: -40 maps to pixel -30 and back.
    // Use contains to ask whether a value lies on the axis.
    QCOMPARE(normal.toValue(normal.toPixel(-40)), -40.0);
    QVERIFY(reversed.contains(0) && reversed.contains(100));
    QVERIFY(!reversed.contains(100.5) && !reversed.contains(-0.5));
}

void TestChart::plotMapsReversedAxes()
{
    PlotFixture fx;
    const QRect f = fx.plot.fieldRect();
    QVERIFY(f.width() > 200 && f.height() > 150);
    const chart::AxisMap left = fx.plot.axisMap(fx.plot.LeftAxis());
    const chart::AxisMap bottom = fx.plot.axisMap(fx.plot.BottomAxis());
    QCOMPARE(left.toPixel(0), double(f.top()));
    // QRect::bottom() and right() are top + height - 1 and left + width - 1, so the upper end of
    // the range falls on the last pixel inside the field, not on the one after it.
    QCOMPARE(left.toPixel(100), double(f.bottom()));
    QCOMPARE(bottom.toPixel(0), double(f.left()));
    QCOMPARE(bottom.toPixel(100), double(f.right()));

    fx.plot.BottomAxis()->setSFlags(chart::Tsp_Axis::Inversed);
    const chart::AxisMap swapped = fx.plot.axisMap(fx.plot.BottomAxis());
    QCOMPARE(swapped.toPixel(0), double(f.right()));
    QCOMPARE(swapped.toPixel(100), double(f.left()));
}

void TestChart::automaticRangeFollowsPoints()
{
    PlotFixture fx;
    chart::Tsp_XYLine line;
    line.setPlot(&fx.plot);
    fx.plot.BottomAxis()->setSFlags(chart::Tsp_Axis::AutoMin | chart::Tsp_Axis::AutoMax);
    fx.plot.LeftAxis()->setSFlags(chart::Tsp_Axis::Vertical | chart::Tsp_Axis::AutoMax);

    // The smallest and largest x stand in the middle of the array, so the range cannot be taken
    // from the first and last point.
    const double x[] = {450, 47.5, 860, 200};
    const double y[] = {20, 95, 130, 60};
    line.AddXYArrays(x, y, 4);
    chart::Tsp_Axis *bottom = fx.plot.BottomAxis();
    // The data span is 812.5, so the margin on either side must be more than 0 and less than
    // 81.25.
    QVERIFY(bottom->fMin() < 47.5 && bottom->fMin() > 47.5 - 0.1 * (860 - 47.5));
    QVERIFY(bottom->fMax() > 860 && bottom->fMax() < 860 + 0.1 * (860 - 47.5));
    // Only the upper end is automatic here, so the lower one keeps the 0 set by the fixture
    // although the smallest y is 20.
    QCOMPARE(fx.plot.LeftAxis()->fMin(), 0.0);
    QVERIFY(fx.plot.LeftAxis()->fMax() > 130 && fx.plot.LeftAxis()->fMax() < 142);

    const double x2[] = {5000};
    const double y2[] = {10};
    line.AddXYArrays(x2, y2, 1);
    QVERIFY(bottom->fMax() > 5000);

    const Range before = rangeOf(bottom);
    line.Clear();
    // Without points there is nothing to fit, and the axis keeps its last range instead of
    // collapsing or jumping back.
    QVERIFY(sameRange(bottom, before));
}

void TestChart::rubberBandZoomsBothDirections()
{
    PlotFixture fx;
    const QPoint a = inField(fx.plot, 0.2, 0.3);
    const QPoint b = inField(fx.plot, 0.6, 0.8);
    const double x0 = fx.xValue(a.x()), x1 = fx.xValue(b.x());
    const double y0 = fx.yValue(a.y()), y1 = fx.yValue(b.y());
    const chart::AxisMap right = fx.plot.axisMap(fx.plot.RightAxis());
    // The right axis is not reversed, so its lower value belongs to the lower point b, while on
    // the left axis the lower value belongs to a.
    const double r0 = right.toValue(b.y()), r1 = right.toValue(a.y());

    // Drags from the lower right to the upper left. The resulting ranges must still run from low
    // to high.
    fx.drag(Qt::ShiftModifier, b, a);

    QVERIFY(sameRange(fx.plot.BottomAxis(), {x0, x1}));
    QVERIFY(sameRange(fx.plot.TopAxis(), {x0, x1}));
    QVERIFY(sameRange(fx.plot.LeftAxis(), {y0, y1}));
    QVERIFY(sameRange(fx.plot.RightAxis(), {r0, r1}));
    QVERIFY(x0 < x1 && y0 < y1 && r0 < r1);
    QVERIFY(fx.plot.hasSavedRanges());
    QCOMPARE(fx.plot.gesture(), chart::Tsp_XYPlot::Gesture::Idle);
}

void TestChart::tinyRubberBandChangesNothing()
{
    PlotFixture fx;
    const QPoint a = inField(fx.plot, 0.5, 0.5);
    fx.drag(Qt::ShiftModifier, a, a + QPoint(3, 2));
    // Wide enough but only two pixels high. One short side is enough to reject the band, which
    // would otherwise blow up the vertical range.
    fx.drag(Qt::ShiftModifier, a, a + QPoint(150, 2));
    QVERIFY(sameRange(fx.plot.BottomAxis(), {0, 100}));
    QVERIFY(sameRange(fx.plot.LeftAxis(), {0, 100}));
    QVERIFY(!fx.plot.hasSavedRanges());
}

void TestChart::panShiftsRangesWithPanCursor()
{
    PlotFixture fx;
    const QPoint a = inField(fx.plot, 0.5, 0.5);
    const QPoint b = a + QPoint(40, -30);
    // The value under the pointer at the press should end up under it at the release, so the shift
    // is the old value minus the new one. Moving 40 pixels right gives a negative dx, and moving
    // 30 up on the reversed left axis gives a positive dy.
    const double dx = fx.xValue(a.x()) - fx.xValue(b.x());
    const double dy = fx.yValue(a.y()) - fx.yValue(b.y());

    QTest::mousePress(&fx.plot, Qt::LeftButton, Qt::ControlModifier, a);
    QCOMPARE(fx.plot.cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(&fx.plot, a + QPoint(10, -10));
    QTest::mouseMove(&fx.plot, b);
    QCOMPARE(fx.plot.cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseRelease(&fx.plot, Qt::LeftButton, Qt::ControlModifier, b);
    QCOMPARE(fx.plot.cursor().shape(), Qt::ArrowCursor);

    QVERIFY(sameRange(fx.plot.BottomAxis(), {dx, 100 + dx}));
    QVERIFY(sameRange(fx.plot.LeftAxis(), {dy, 100 + dy}));
    QVERIFY(dx < 0 && dy > 0);

    PlotFixture still;
    const QPoint c = inField(still.plot, 0.5, 0.5);
    // Press and release at one spot shift nothing, so no ranges may be saved for a later restore.
    QTest::mouseClick(&still.plot, Qt::LeftButton, Qt::ControlModifier, c);
    QVERIFY(sameRange(still.plot.BottomAxis(), {0, 100}));
    QVERIFY(!still.plot.hasSavedRanges());
}

void TestChart::restoreReturnsToFirstSavedRanges()
{
    PlotFixture fx;
    fx.drag(Qt::ShiftModifier, inField(fx.plot, 0.1, 0.1), inField(fx.plot, 0.5, 0.5));
    fx.drag(Qt::ShiftModifier, inField(fx.plot, 0.2, 0.2), inField(fx.plot, 0.7, 0.9));
    fx.drag(Qt::ControlModifier, inField(fx.plot, 0.5, 0.5), inField(fx.plot, 0.3, 0.4));
    QVERIFY(!sameRange(fx.plot.BottomAxis(), {0, 100}));

    // A Shift click without a drag restores. Two zooms and a pan came before it, yet a single
    // click must return to 0..100, so only the first gesture saves the ranges and later ones leave
    // them alone.
    QTest::mouseClick(&fx.plot, Qt::LeftButton, Qt::ShiftModifier, inField(fx.plot, 0.5, 0.5));
    for (chart::Tsp_Axis *axis : {fx.plot.LeftAxis(), fx.plot.BottomAxis(), fx.plot.RightAxis(), fx.plot.TopAxis()})
        QVERIFY(sameRange(axis, {0, 100}));
    QVERIFY(!fx.plot.hasSavedRanges());
}

void TestChart::secondRestoreDoesNothing()
{
    PlotFixture fx;
    fx.drag(Qt::ShiftModifier, inField(fx.plot, 0.1, 0.1), inField(fx.plot, 0.5, 0.5));
    QTest::mouseClick(&fx.plot, Qt::LeftButton, Qt::ShiftModifier, inField(fx.plot, 0.5, 0.5));
    // The restore has used up the saved ranges. A range set by the program afterwards must survive
    // another Shift click.
    fx.plot.BottomAxis()->setMinMax(20, 40);
    QTest::mouseClick(&fx.plot, Qt::LeftButton, Qt::ShiftModifier, inField(fx.plot, 0.5, 0.5));
    QVERIFY(sameRange(fx.plot.BottomAxis(), {20, 40}));

    PlotFixture fresh;
    QTest::mouseClick(&fresh.plot, Qt::LeftButton, Qt::ShiftModifier, inField(fresh.plot, 0.5, 0.5));
    QVERIFY(sameRange(fresh.plot.BottomAxis(), {0, 100}));
}

void TestChart::newPointsDuringGestureKeepIt()
{
    PlotFixture fx;
    chart::Tsp_XYLine line;
    line.setPlot(&fx.plot);
    fx.plot.BottomAxis()->setSFlags(chart::Tsp_Axis::AutoMin | chart::Tsp_Axis::AutoMax);
    const double x[] = {0, 100};
    const double y[] = {50, 50};
    line.AddXYArrays(x, y, 2);

    const QPoint a = inField(fx.plot, 0.25, 0.25);
    const QPoint b = inField(fx.plot, 0.75, 0.75);
    QTest::mousePress(&fx.plot, Qt::LeftButton, Qt::ShiftModifier, a);
    QTest::mouseMove(&fx.plot, b);
    // Replaces the points while the button is down, which moves the automatic range from around
    // 0..100 to around 1000..2000 under the open band.
    line.Clear();
    const double x2[] = {1000, 2000};
    line.AddXYArrays(x2, y, 2);
    QCOMPARE(fx.plot.gesture(), chart::Tsp_XYPlot::Gesture::RubberBand);
    // Read after the new points arrive and before the release: the band stays put in pixels, and
    // its values come from the map in force at the release.
    const double x0 = fx.xValue(a.x()), x1 = fx.xValue(b.x());
    QTest::mouseRelease(&fx.plot, Qt::LeftButton, Qt::ShiftModifier, b);

    QVERIFY(x0 > 1000 && x1 < 2000);
    QVERIFY(sameRange(fx.plot.BottomAxis(), {x0, x1}));
}

void TestChart::clickNeedsReleaseOverChart()
{
    PlotFixture fx;
    QSignalSpy clicks(&fx.plot, &chart::Tsp_XYPlot::clicked);
    QSignalSpy doubles(&fx.plot, &chart::Tsp_XYPlot::doubleClicked);
    const QPoint a = inField(fx.plot, 0.5, 0.5);

    QTest::mouseClick(&fx.plot, Qt::LeftButton, {}, a);
    QCOMPARE(clicks.size(), 1);

    QTest::mousePress(&fx.plot, Qt::LeftButton, {}, a);
    QTest::mouseMove(&fx.plot, QPoint(-20, -20));
    // The release lands outside the widget, so the press does not count as a click.
    QTest::mouseRelease(&fx.plot, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(clicks.size(), 1);

    QTest::mouseClick(&fx.plot, Qt::RightButton, {}, a);
    QCOMPARE(clicks.size(), 1);

    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mousePress(&fx.plot, Qt::LeftButton, {}, a);
    QTest::mouseRelease(&fx.plot, Qt::LeftButton, {}, a);
    QTest::mouseDClick(&fx.plot, Qt::LeftButton, {}, a);
    QTest::mouseRelease(&fx.plot, Qt::LeftButton, {}, a);
    // The first press and release add one click. The release that follows the double click must
    // not add another.
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(doubles.size(), 1);
}

void TestChart::clipPolylineKeepsWhatLiesInTheBox_data()
{
    QTest::addColumn<QPolygonF>("line");
    QTest::addColumn<QList<QPolygonF>>("pieces");
    using Pieces = QList<QPolygonF>;
    const double nan = qQNaN();

    QTest::newRow("inside") << QPolygonF{{1, 1}, {5, 5}, {9, 2}} << Pieces{{{1, 1}, {5, 5}, {9, 2}}};
    QTest::newRow("out through one edge and back")
        << QPolygonF{{2, 5}, {12, 5}, {12, 8}, {2, 8}} << Pieces{{{2, 5}, {10, 5}}, {{10, 8}, {2, 8}}};
    QTest::newRow("across from outside to outside") << QPolygonF{{-5, 5}, {15, 5}} << Pieces{{{0, 5}, {10, 5}}};
    QTest::newRow("in from above") << QPolygonF{{5, -5}, {5, 5}, {7, 5}} << Pieces{{{5, 0}, {5, 5}, {7, 5}}};
    QTest::newRow("out at a corner") << QPolygonF{{5, 5}, {15, 15}} << Pieces{{{5, 5}, {10, 10}}};
    QTest::newRow("on an edge") << QPolygonF{{0, 2}, {0, 8}} << Pieces{{{0, 2}, {0, 8}}};
    // The end points span an area that overlaps the box, but at x = 0 the line is already at y =
    // 11. Comparing bounding boxes alone would wrongly keep it.
    QTest::newRow("past a corner") << QPolygonF{{-2, 9}, {4, 15}} << Pieces{};
    QTest::newRow("outside") << QPolygonF{{11, 1}, {15, 9}} << Pieces{};
    QTest::newRow("a point that is no number breaks the line")
        << QPolygonF{{1, 1}, {2, 2}, {nan, 3}, {4, 4}, {5, 5}} << Pieces{{{1, 1}, {2, 2}}, {{4, 4}, {5, 5}}};
    QTest::newRow("one point") << QPolygonF{{1, 1}} << Pieces{};
}

void TestChart::clipPolylineKeepsWhatLiesInTheBox()
{
    QFETCH(QPolygonF, line);
    QFETCH(QList<QPolygonF>, pieces);
    QCOMPARE(chart::clipPolyline(line, QRectF(0, 0, 10, 10)), pieces);
}

void TestChart::svgHasTheScreensSizeAndFontFamilies_data()
{
    // "%1" stands for the face the screen shows for families that no machine has.
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the face is none of the chart's")
        << QStringList{"MS Sans Serif", "Small Fonts"} << "'%1', 'MS Sans Serif', 'Small Fonts', sans-serif";
    QTest::newRow("the face is one of the chart's")
        << QStringList{"MS Sans Serif", "%1", "Small Fonts"} << "'%1', 'MS Sans Serif', 'Small Fonts', sans-serif";
    QTest::newRow("a family named twice") << QStringList{"MS Sans Serif", "Small Fonts", "MS Sans Serif"}
                                          << "'%1', 'MS Sans Serif', 'Small Fonts', sans-serif";
    QTest::newRow("a quote in a name") << QStringList{"Bob's Sans"} << "'%1', 'Bob\\'s Sans', sans-serif";
}

void TestChart::svgHasTheScreensSizeAndFontFamilies()
{
    QFETCH(QStringList, families);
    QFETCH(QString, expected);

    chart::Tsp_XYPlot plot;
    plot.resize(478, 300);
    QFont font = plot.font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Small Fonts")});
    const QString face = QFontInfo(font).family();
    families.replaceInStrings(QStringLiteral("%1"), face);
    font.setFamilies(families);
    // Makes sure that the row's families still resolve to the probed face, since the expected text
    // is built on it.
    QCOMPARE(QFontInfo(font).family(), face);
    plot.setFont(font);
    plot.BottomAxis()->setMinMax(30, 90);
    plot.TopAxis()->setCaption(QStringLiteral("Memory:05"));
    QCOMPARE(plot.logicalDpiX(), 96);

    const QString svg = QString::fromUtf8(plot.svgPicture());
    const QRegularExpressionMatch size
        = QRegularExpression(
              QStringLiteral("<svg width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"\\s+viewBox=\"0 0 478 300\""))
              .match(svg);
    QVERIFY2(size.hasMatch(), qPrintable(svg.left(300)));
    // 478 px at 96 dpi are 478 / 96 * 25.4 = 126.47 mm, and 300 px are 79.375 mm. This is why the
    // resolution is checked first.
    QVERIFY2(qAbs(size.captured(1).toDouble() - 126.5) < 0.05, qPrintable(size.captured(1)));
    QVERIFY2(qAbs(size.captured(2).toDouble() - 79.4) < 0.05, qPrintable(size.captured(2)));

    // Every text names the face the screen shows first, then the chart's families that
    // are not that face, each once, then a generic one.
    expected = expected.arg(face);
    const QRegularExpression text(QStringLiteral("<text [^>]*font-family=\"([^\"]*)\"[^>]*>\\s*Memory:05<"));
    // Also proves that at least one text was found. The loop below would pass without a single
    // match.
    QCOMPARE(text.match(svg).captured(1), expected);
    const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &m : family.globalMatch(svg))
        QCOMPARE(m.captured(1), expected);
}

// 559 x 793 px at 96 dpi are 419.25 x 594.75 pt, within a point of A5's 420 x 595;
// a page size comes in whole points.
void TestChart::pdfPageHasTheChartsSizeNearAStandardPage()
{
    chart::Tsp_XYPlot plot;
    plot.resize(559, 793);
    QCOMPARE(plot.logicalDpiX(), 96);
    // Latin-1 turns each byte into one character, so the binary parts of the PDF do not disturb
    // the search.
    const QString pdf = QString::fromLatin1(plot.pdfPicture());
    const QRegularExpressionMatch box
        = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(pdf);
    QVERIFY(box.hasMatch());
    // The tolerance tells the two sizes apart by width: 419 is off by 0.25 and passes, 420 is off
    // by 0.75 and fails. A height of 595 fits both.
    QVERIFY2(qAbs(box.captured(1).toDouble() - 419.25) < 0.5 && qAbs(box.captured(2).toDouble() - 594.75) < 0.5,
             qPrintable(box.captured(0)));
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestChart)
#include "tst_chart.moc"
