/*
 * Checks the SAT chart window through its real widgets: tests load a trace, trigger actions, keys
 * or mouse events, and then look at axis ranges, labels, painted pixels, the clipboard or saved
 * files. Form2Fixture supplies the window together with recorded message boxes and scripted file
 * dialogs, so nothing waits for a user. Levels run along the bottom axis and frequencies down the
 * left one, which is why a marker at a frequency is a horizontal line. Pictures are checked both
 * by counting exact colours inside the chart's field and by comparing whole images.
 */
#include "chart/xyplot.h"
#include "protocol/views.h"
#include "render/fonts.h"
#include "sim/memory.h"
#include "support/boxrecorder.h"
#include "support/chartmenu.h"
#include "support/chartsettings.h"
#include "support/chartwindow.h"
#include "support/child.h"
#include "support/picturecompare.h"
#include "support/svgpicture.h"
#include "support/workbookreader.h"
#include "windows/fittext.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {
// A SAT trace as a record gives it: levels as X, frequencies as Y.
void loadTrace(chart::Tsp_XYLine &trace, double firstFreq, double step, int count = 248, double swing = 15)
{
    // The defaults give 248 points with levels from 40 to 70, inside the 30 to 90 axis. With a
    // first frequency of 950 and a step of 5 the last point is at 950 + 247 * 5 = 2185.
    std::vector<double> levels(static_cast<size_t>(count)), freqs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        freqs[size_t(i)] = firstFreq + i * step;
        levels[size_t(i)] = 55 + swing * std::sin(i / 12.0);
    }
    // Cleared first, so that a second load replaces the trace instead of adding to it.
    trace.Clear();
    trace.AddXYArrays(levels.data(), freqs.data(), count);
}

// A full paint into a new image, independent of the chart's own buffer. The QImage starts with
// undefined pixels, so comparing it whole relies on paint covering the entire rectangle.
QImage paintedImage(chart::Tsp_XYPlot *plot)
{
    QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    plot->paint(painter, plot->rect());
    return image;
}

// Rows of the field where most pixels have the given colour.
QList<int> rowsOf(const QImage &image, const QRect &field, QColor colour)
{
    // Columns are limited to the field, but every row of the image is searched, so a line drawn
    // above or below the field is reported too. More than half the width must match exactly: a
    // field 400 wide needs 201 hits, which lets the trace cross a line without hiding it.
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int hits = 0;
        for (int x = field.left(); x <= field.right(); ++x)
            hits += image.pixelColor(x, y) == colour;
        if (hits > field.width() / 2)
            rows.append(y);
    }
    return rows;
}

// The base class is built first, so the window already exists when the trace is looked up in it.
// The trace belongs to the window and must not be used after it.
struct Form2Fixture : ChartWindowFixture<windows::TForm2>
{
    void press(int key) { QTest::keyClick(form.get(), Qt::Key(key), Qt::ControlModifier); }

    QStringList &captions = boxes.captions;
    chart::Tsp_XYLine *trace = child<chart::Tsp_XYLine>(form.get(), "sp_XYLine1");
};
}

// Every test makes its own window, so none depends on the state another left. The clipboard is
// shared by the whole process, so tests that read it make their own copy first.
class TestForm2 : public QObject
{
    Q_OBJECT
private slots:
    void scrollBarWithEmptyTrace();
    void scrollBarReadouts_data();
    void scrollBarReadouts();
    void gridToggle();
    void thickToggle();
    void cursorToggle();
    void helpText();
    void formResize_data();
    void formResize();
    void markerLineInRenderedImage();
    void copyPutsSvgWithTraceAndCaption();
    void copyIsThePictureOnScreen_data();
    void copyIsThePictureOnScreen();
    void newRecordAfterZoomKeepsLevelAxis();
    void setFocusShowsClosedWindow();
    void captionAndOuterSize();
    void axisSettings_data();
    void axisSettings();
    void panCursor();
    void fitTextTakesLargestSizeThatFits_data();
    void fitTextTakesLargestSizeThatFits();
    void chartMenuEntriesAndCopy();
    void rightButtonStartsNoGesture_data();
    void rightButtonStartsNoGesture();
    void exportUntilTheTraceIsEmptied();
    void namesFollowTheRecordInTheFolderLastUsed();
    void noPictureOfAChartWithoutArea_data();
    void noPictureOfAChartWithoutArea();
};

// The scroll bar's value is an index into the trace. An index without a point must leave the
// marker and the readouts as they are.
void TestForm2::scrollBarWithEmptyTrace()
{
    Form2Fixture fx;
    QScrollBar *bar = child<QScrollBar>(fx.form.get(), "ScrollBar1");
    // The range is fixed and far larger than a trace, so values past the last point are ordinary
    // input.
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 10000);
    QCOMPARE(bar->value(), 10);

    // Every setValue in this test differs from the one before, because a scroll bar signals only a
    // change of value.
    bar->setValue(400);
    QCOMPARE(child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->Position(), 11500.0);
    QCOMPARE(child<QLabel>(fx.form.get(), "Label8")->text(), QStringLiteral("Label8"));
    QCOMPARE(child<QLabel>(fx.form.get(), "Label9")->text(), QStringLiteral("00.0 dBuV"));

    // Three points at 1000, 1010 and 1020: index 2 is the last one and index 3 is just past it, so
    // the marker stays at 1020.
    loadTrace(*fx.trace, 1000, 10, 3);
    bar->setValue(2);
    QCOMPARE(child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->Position(), 1020.0);
    bar->setValue(3);
    QCOMPARE(child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->Position(), 1020.0);
    QCOMPARE(child<QLabel>(fx.form.get(), "Label8")->text(), QStringLiteral("1020MHz"));

    // Index 1 was valid a moment ago; after Clear it must not bring back the old point at 1010.
    fx.trace->Clear();
    bar->setValue(1);
    QCOMPARE(child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->Position(), 1020.0);
}

// The frequency loses its fraction toward zero, so -1.7 reads -1 where rounding down would give
// -2. The level is rounded to one decimal, so 99.96 reads 100.0. The space after the unit is part
// of the expected text.
void TestForm2::scrollBarReadouts_data()
{
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("label8");
    QTest::addColumn<QString>("label9");

    QTest::newRow("typical") << 1234.0 << 45.3 << "1234MHz" << "45.3 dBuV ";
    QTest::newRow("fraction truncated") << 1234.9 << 8.0 << "1234MHz" << "8.0 dBuV ";
    QTest::newRow("negative level") << 950.0 << -5.0 << "950MHz" << "-5.0 dBuV ";
    QTest::newRow("negative frequency") << -1.0 << 60.04 << "-1MHz" << "60.0 dBuV ";
    QTest::newRow("negative toward zero") << -1.7 << 99.96 << "-1MHz" << "100.0 dBuV ";
}

void TestForm2::scrollBarReadouts()
{
    QFETCH(double, freq);
    QFETCH(double, level);
    QFETCH(QString, label8);
    QFETCH(QString, label9);

    Form2Fixture fx;
    // The point under test sits between two others with different values, so an index off by one
    // shows in the marker and in both labels.
    const double levels[] = {50, level, 70};
    const double freqs[] = {freq - 10, freq, freq + 10};
    fx.trace->AddXYArrays(levels, freqs, 3);
    child<QScrollBar>(fx.form.get(), "ScrollBar1")->setValue(1);
    QCOMPARE(child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->Position(), freq);
    QCOMPARE(child<QLabel>(fx.form.get(), "Label8")->text(), label8);
    QCOMPARE(child<QLabel>(fx.form.get(), "Label9")->text(), label9);
}

void TestForm2::gridToggle()
{
    Form2Fixture fx;
    loadTrace(*fx.trace, 950, 5);
    const QRect field = fx.chart()->fieldRect();
    // No cyan before the grid is switched on, so whatever is counted later comes from the grid.
    QCOMPARE(countColour(paintedImage(fx.chart()), field, Qt::cyan), 0);

    child<QAction>(fx.form.get(), "Grid1")->trigger();
    QVERIFY(child<QAction>(fx.form.get(), "Grid1")->isChecked());
    // One action switches the grid of both axes; the horizontal lines belong to the left axis and
    // the vertical ones to the bottom axis.
    QVERIFY(fx.chart()->LeftAxis()->GridAttr().Visible);
    QVERIFY(fx.chart()->BottomAxis()->GridAttr().Visible);
    const QImage grid = paintedImage(fx.chart());
    QVERIFY(!rowsOf(grid, field, Qt::cyan).isEmpty());
    // Vertical lines at the level ticks: a column of aqua in the field.
    const int column = qRound(fx.chart()->axisMap(fx.chart()->BottomAxis()).toPixel(60));
    // Half the height is enough, since the trace or the marker may cover parts of the line.
    QVERIFY(countColour(grid, QRect(column, field.top(), 1, field.height()), Qt::cyan) > field.height() / 2);

    child<QAction>(fx.form.get(), "Grid1")->trigger();
    QVERIFY(!child<QAction>(fx.form.get(), "Grid1")->isChecked());
    QVERIFY(!fx.chart()->LeftAxis()->GridAttr().Visible);
    QCOMPARE(countColour(paintedImage(fx.chart()), field, Qt::cyan), 0);
}

void TestForm2::thickToggle()
{
    Form2Fixture fx;
    loadTrace(*fx.trace, 950, 5);
    const QRect field = fx.chart()->fieldRect();
    const int thin = countColour(paintedImage(fx.chart()), field, Qt::black);

    child<QAction>(fx.form.get(), "Thick1")->trigger();
    QVERIFY(child<QAction>(fx.form.get(), "Thick1")->isChecked());
    QCOMPARE(fx.trace->LineAttr().Width, 2);
    const int thick = countColour(paintedImage(fx.chart()), field, Qt::black);
    // Twice the width need not give twice the black pixels, because neighbouring segments overlap
    // and other black in the field stays the same. Half as many again is asked for: 400 thin
    // pixels need more than 600.
    QVERIFY2(thick > thin * 3 / 2, qPrintable(QStringLiteral("%1 vs %2").arg(thick).arg(thin)));

    child<QAction>(fx.form.get(), "Thick1")->trigger();
    QVERIFY(!child<QAction>(fx.form.get(), "Thick1")->isChecked());
    QCOMPARE(fx.trace->LineAttr().Width, 1);
}

void TestForm2::cursorToggle()
{
    Form2Fixture fx;
    windows::TForm2 &f = *fx.form;
    // Set directly and not through the scroll bar, to show at the end that hiding and showing the
    // cursor keeps its position.
    child<chart::Tsp_LineMarker>(&f, "sp_LineMarker1")->setPosition(1200);

    child<QAction>(&f, "Cursor1")->trigger();
    QVERIFY(!child<QAction>(&f, "Cursor1")->isChecked());
    QVERIFY(!child<chart::Tsp_LineMarker>(&f, "sp_LineMarker1")->Visible());
    QVERIFY(!child<QScrollBar>(&f, "ScrollBar1")->isEnabled());
    // Labels 7 to 9 go with the cursor and vanish with it; labels 1 to 6 must stay visible.
    for (QLabel *label : {child<QLabel>(&f, "Label7"), child<QLabel>(&f, "Label8"), child<QLabel>(&f, "Label9")})
        QVERIFY(!label->isVisible());
    for (QLabel *label : {child<QLabel>(&f, "Label1"), child<QLabel>(&f, "Label2"), child<QLabel>(&f, "Label3"),
                          child<QLabel>(&f, "Label4"), child<QLabel>(&f, "Label5"), child<QLabel>(&f, "Label6")})
        QVERIFY(label->isVisible());

    child<QAction>(&f, "Cursor1")->trigger();
    QVERIFY(child<QAction>(&f, "Cursor1")->isChecked());
    QVERIFY(child<chart::Tsp_LineMarker>(&f, "sp_LineMarker1")->Visible());
    QVERIFY(child<QScrollBar>(&f, "ScrollBar1")->isEnabled());
    for (QLabel *label : {child<QLabel>(&f, "Label7"), child<QLabel>(&f, "Label8"), child<QLabel>(&f, "Label9")})
        QVERIFY(label->isVisible());
    QCOMPARE(child<chart::Tsp_LineMarker>(&f, "sp_LineMarker1")->Position(), 1200.0);
}

void TestForm2::helpText()
{
    Form2Fixture fx;
    child<QAction>(fx.form.get(), "Help1")->trigger();
    QCOMPARE(fx.messages.size(), 1);
    QCOMPARE(fx.captions.first(), QStringLiteral("QuorvanColor"));
    const QString text = fx.messages.first();
    // Four lines of 58 characters and four line ends of two: 4 * 58 + 4 * 2 = 240.
    QCOMPARE(text.size(), 240);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with a line break, so splitting gives a fifth, empty piece.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lines[i].size(), 58);
    QCOMPARE(lines[0].trimmed(), QStringLiteral("Press SHIFT and select an area to zoom with the mouse."));
    QCOMPARE(lines[3].trimmed(), QStringLiteral("Doubble-click to copy picture to clipboard."));
    // Ending with 23 spaces but not with 24 pins the padding exactly, which the trimmed
    // comparisons above would miss.
    QVERIFY(lines[1].endsWith(QString(23, u' ')) && !lines[1].endsWith(QString(24, u' ')));
}

// The panel gets the outer width less 130, but never less than nothing: 800 gives 670 and 610
// gives 480, while 100 gives 0 and not -30.
void TestForm2::formResize_data()
{
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<int>("panelWidth");
    QTest::newRow("800") << 800 << 670;
    QTest::newRow("design") << 610 << 480;
    QTest::newRow("narrower than 130") << 100 << 0;
}

void TestForm2::formResize()
{
    QFETCH(int, outerWidth);
    QFETCH(int, panelWidth);

    Form2Fixture fx;
    windows::TForm2 &f = *fx.form;
    // resize() sets the size without the window frame, while the table speaks of outer widths, so
    // the frame is measured and taken off.
    const int frame = f.frameGeometry().width() - f.width();
    f.resize(outerWidth - frame, 500);
    // The window system may apply the new size later, so the width is waited for before the
    // children are measured.
    QTRY_COMPARE(f.frameGeometry().width(), outerWidth);
    QCOMPARE(child<QFrame>(&f, "Panel2")->width(), panelWidth);
    QCOMPARE(child<QScrollBar>(&f, "ScrollBar1")->x(), child<QFrame>(&f, "Panel2")->x() + panelWidth);
    QCOMPARE(child<QFrame>(&f, "Panel1")->width(), 100);
    // QRect's right() is the last column inside the rectangle, hence the width less one.
    QCOMPARE(child<QFrame>(&f, "Panel1")->geometry().right(), f.centralWidget()->width() - 1);
    chart::Tsp_XYPlot *chart = child<chart::Tsp_XYPlot>(&f, "sp_XYPlotSpec");
    // Two pixels narrower than the panel, 668 for 670; a panel of width 0 leaves 0, not -2.
    QCOMPARE(chart->width(), std::max(0, panelWidth - 2));
    // The chart paints at that size: the trace in black inside its field, or
    // nothing at all where no width is left.
    const QRect field = chart->fieldRect().adjusted(1, 1, -1, -1);
    // Black that is in the field without a trace is counted first, so that only what the trace
    // adds decides the comparison below.
    const QImage before = chart->grab().toImage();
    loadTrace(*fx.trace, 950, 5);
    const QImage shown = chart->grab().toImage();
    // Grabbing a widget of no width gives a null image, which has no pixels to count.
    if (panelWidth == 0)
        QVERIFY(shown.isNull());
    else
        QVERIFY(countColour(shown, field, Qt::black) > countColour(before, field, Qt::black) + 100);
}

void TestForm2::markerLineInRenderedImage()
{
    Form2Fixture fx;
    loadTrace(*fx.trace, 950, 5);
    chart::Tsp_XYPlot *chart = fx.chart();
    chart::Tsp_Axis *left = chart->LeftAxis();
    const QRect field = chart->fieldRect();
    const QColor red(Qt::red);

    // The frequency axis runs reversed: its minimum is the field's top row.
    auto expectedRow = [&](double freq) {
        // The field's first and last rows stand for the axis' two ends, so the range spans height
        // - 1 steps: with 401 rows, a frequency halfway along the axis lies 200 rows below the
        // top.
        return qRound(field.top() + (freq - left->fMin()) / (left->fMax() - left->fMin()) * (field.height() - 1));
    };

    child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->setPosition(1500);
    // Exactly one row is expected, both in a full paint and in the buffer the chart keeps.
    QCOMPARE(rowsOf(paintedImage(chart), field, red), QList<int>{expectedRow(1500)});
    QCOMPARE(rowsOf(chart->bufferedImage(), field, red), QList<int>{expectedRow(1500)});

    child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->setPosition(2000);
    // A strip left undrawn at the old position would show here as a second red row.
    QCOMPARE(rowsOf(chart->bufferedImage(), field, red), QList<int>{expectedRow(2000)});
    // Redrawing only the strips of the marker gives the same picture as a full paint.
    QCOMPARE(chart->bufferedImage(), paintedImage(chart));

    // This position is outside the axis range of the trace, so no red may remain, and the whole
    // chart is searched rather than the field alone.
    child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1")->setPosition(11500);
    QCOMPARE(countColour(paintedImage(chart), chart->rect(), red), 0);
    QCOMPARE(countColour(chart->bufferedImage(), chart->rect(), red), 0);
}

void TestForm2::copyPutsSvgWithTraceAndCaption()
{
    Form2Fixture fx;
    loadTrace(*fx.trace, 950, 5);
    // The runs of spaces matter: they must come through into the SVG unchanged for the search
    // below to find the caption.
    const QString caption = QStringLiteral("Memory:05            Astra            LNB:13V");
    fx.chart()->TopAxis()->setCaption(caption);
    // Text placed on the clipboard beforehand shows, by its absence later, that the copy replaces
    // the contents instead of adding to them.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier contents"));

    child<QAction>(fx.form.get(), "Copy1")->trigger();
    QCOMPARE(fx.messages, QStringList{QStringLiteral("Graph is copied to clipboard...")});
    QVERIFY(fx.captions.first().isEmpty());

    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QVERIFY(!mime->hasText());
    QVERIFY(mime->hasImage());
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    // The image is in device pixels: at a ratio of 2 it has twice the chart's width and height.
    QCOMPARE(image.size(), fx.chart()->size() * fx.chart()->devicePixelRatioF());
    const QString svg = QString::fromUtf8(mime->data(QStringLiteral("image/svg+xml")));
    QVERIFY(svg.contains(caption));

    // A double click on the chart is the second way to copy and must report it with the same
    // message.
    QTest::mouseDClick(fx.chart(), Qt::LeftButton, {}, fx.chart()->rect().center());
    QTest::mouseRelease(fx.chart(), Qt::LeftButton, {}, fx.chart()->rect().center());
    QCOMPARE(fx.messages.size(), 2);
    QCOMPARE(fx.messages.last(), QStringLiteral("Graph is copied to clipboard..."));
}

void TestForm2::copyIsThePictureOnScreen_data()
{
    QTest::addColumn<double>("swing");
    QTest::addColumn<Qt::KeyboardModifiers>("dragKeys");
    QTest::addColumn<bool>("thick");

    // The levels run 55 +- swing on the 30 to 90 axis; Shift drags zoom, Ctrl drags pan.
    QTest::newRow("levels on the axis") << 15.0 << Qt::KeyboardModifiers() << false;
    // A swing of 45 takes the levels from 10 to 100, past both ends of the axis; a swing of 15
    // stays between 40 and 70.
    QTest::newRow("levels off the axis") << 45.0 << Qt::KeyboardModifiers() << false;
    QTest::newRow("zoomed") << 15.0 << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("zoomed, thick trace") << 15.0 << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("panned, levels off the axis") << 45.0 << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void TestForm2::copyIsThePictureOnScreen()
{
    QFETCH(double, swing);
    QFETCH(Qt::KeyboardModifiers, dragKeys);
    QFETCH(bool, thick);

    Form2Fixture fx;
    chart::Tsp_XYPlot *chart = fx.chart();
    loadTrace(*fx.trace, 950, 5, 248, swing);
    if (thick)
        child<QAction>(fx.form.get(), "Thick1")->trigger();
    dragAcrossField(chart, dragKeys);
    // Ranges are saved only when a drag zooms or pans, so a drag without a key must leave none.
    QCOMPARE(chart->hasSavedRanges(), dragKeys != Qt::NoModifier);
    // The marker on the field's top row, the trace running past its edges.
    auto *marker = child<chart::Tsp_LineMarker>(fx.form.get(), "sp_LineMarker1");
    // The frequency axis is reversed, so its minimum puts the marker on the very edge of the
    // field, where a clipping error of one row would show.
    marker->setPosition(chart->LeftAxis()->fMin());
    const chart::AxisMap levels = chart->axisMap(chart->BottomAxis());
    bool runsOut = false;
    // Confirms that the row tests what its name says: the trace leaves the level axis when the
    // swing is wide or when a zoom or pan has moved the range.
    for (int i = 0; i < fx.trace->Count(); ++i)
        runsOut = runsOut || !levels.contains(fx.trace->GetX(i));
    QCOMPARE(runsOut, swing > 15 || dragKeys != Qt::NoModifier);

    child<QAction>(fx.form.get(), "Copy1")->trigger();
    const QByteArray svg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    // The screen side is grabbed from the chart in the same state as the copy, so no range, marker
    // or width may change between the two.
    const ScreenPicture screen = screenPicture(*chart, {fx.trace}, [chart] { return chart->grab().toImage(); });
    compareWithScreen(svg, screen);
}

void TestForm2::newRecordAfterZoomKeepsLevelAxis()
{
    Form2Fixture fx;
    chart::Tsp_XYPlot *chart = fx.chart();
    loadTrace(*fx.trace, 950, 5);
    const double firstMin = chart->LeftAxis()->fMin(), firstMax = chart->LeftAxis()->fMax();
    // The frequency axis fits itself around the data, here 950 to 2185, with some room at both
    // ends.
    QVERIFY(firstMin < 950 && firstMax > 950 + 247 * 5);

    const QRect field = chart->fieldRect();
    // The zoom rectangle runs from a quarter of the way into the field to its centre, so both ends
    // of the level axis must move inward.
    const QPoint a = field.topLeft() + QPoint(field.width() / 4, field.height() / 4);
    const QPoint b = field.center();
    QTest::mousePress(chart, Qt::LeftButton, Qt::ShiftModifier, a);
    QTest::mouseMove(chart, b);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::ShiftModifier, b);
    const double levelMin = chart->BottomAxis()->fMin(), levelMax = chart->BottomAxis()->fMax();
    QVERIFY(levelMin > 30 && levelMax < 90);

    // The second record covers 10700 to 11688. The frequency axis has to follow it even while
    // zoomed, whereas the level axis keeps the zoomed range.
    loadTrace(*fx.trace, 10700, 4);
    QVERIFY(chart->LeftAxis()->fMin() < 10700 && chart->LeftAxis()->fMin() > 10600);
    QVERIFY(chart->LeftAxis()->fMax() > 10700 + 247 * 4);
    QCOMPARE(chart->BottomAxis()->fMin(), levelMin);
    QCOMPARE(chart->BottomAxis()->fMax(), levelMax);

    // Shift and a click without a drag undo the zoom. The saved ranges are those from before the
    // first zoom, so the frequency axis goes back to the first record's range although the second
    // is loaded.
    QTest::mouseClick(chart, Qt::LeftButton, Qt::ShiftModifier, b);
    QCOMPARE(chart->BottomAxis()->fMin(), 30.0);
    QCOMPARE(chart->BottomAxis()->fMax(), 90.0);
    QCOMPARE(chart->LeftAxis()->fMin(), firstMin);
    QCOMPARE(chart->LeftAxis()->fMax(), firstMax);
}

void TestForm2::setFocusShowsClosedWindow()
{
    Form2Fixture fx;
    // Closing only hides the window; the object lives on and SetFocus can show it again.
    fx.form->close();
    QVERIFY(!fx.form->isVisible());
    fx.form->SetFocus();
    QVERIFY(fx.form->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
}

void TestForm2::captionAndOuterSize()
{
    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    // Built without the fixture, so the caption is read before the window has ever been shown.
    windows::TForm2 f(boxes, dialogs);
    QCOMPARE(f.windowTitle(), QStringLiteral("Spec-Memory"));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The size includes the window frame, so it can only be checked once the window is on the
    // screen.
    QCOMPARE(f.frameGeometry().size(), QSize(610, 500));
    // The chart panel is the outer width less 130.
    QCOMPARE(child<QFrame>(&f, "Panel2")->width(), 480);
}

void TestForm2::axisSettings_data()
{
    // The columns are declared by a shared helper, so each row has to keep to its order and types.
    // The aqua used here is the same colour as Qt::cyan, which gridToggle counts.
    axisSettingsColumns();
    const QColor aqua(0x00, 0xff, 0xff), gray(0x80, 0x80, 0x80);
    QTest::newRow("left, frequency") << "left" << 195 << 4 << 17 << "##.#" << aqua << false << 2;
    QTest::newRow("bottom, level") << "bottom" << 2 << 10 << 13 << "###.##" << aqua << false << 2;
    QTest::newRow("right") << "right" << 57 << 4 << 5 << "###0.##" << gray << false << 2;
    QTest::newRow("top, caption") << "top" << 56 << 30 << 5 << "###0.##" << gray << false << 2;
}

void TestForm2::axisSettings()
{
    Form2Fixture fx;
    // Only the chart is passed; the helper fetches the expected values from the current data row
    // itself.
    compareAxisSettings(fx.chart());
}

void TestForm2::panCursor()
{
    Form2Fixture fx;
    // The cursor is read in the middle of the drag, as it is the shape during the pan that counts.
    // The points are fractions of the field's width and height.
    QCOMPARE(cursorWhilePanning(fx.chart(), inField(*fx.chart(), 0.3, 0.3), inField(*fx.chart(), 0.5, 0.5)),
             std::optional<Qt::CursorShape>(Qt::SizeAllCursor));
}

void TestForm2::fitTextTakesLargestSizeThatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("width");

    QTest::newRow("fits as designed") << "Start:" << 13 << false << 90;
    QTest::newRow("mode caption") << "Instrumentmode:" << 16 << false << 137;
    QTest::newRow("list hint") << "Select a memoryposition to view." << 15 << true << 235;
    QTest::newRow("level readout") << "100.0 dBuV " << 16 << false << 90;
    // At 20 pixels no permitted size can hold the text, which tests the lower limit of 8.
    QTest::newRow("nothing fits") << "Select a memoryposition to view." << 15 << true << 20;
}

void TestForm2::fitTextTakesLargestSizeThatFits()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(bool, italic);
    QFETCH(int, width);

    QLabel label(text);
    label.setFont(render::pixelFont(pixels, true, italic));
    label.resize(width, 20);
    windows::fitText(&label);

    const int size = label.font().pixelSize();
    // Measures the text in the same bold and italic form at any size, so that the size chosen can
    // be compared with the next one up.
    auto fits
        = [&](int px) { return QFontMetrics(render::pixelFont(px, true, italic)).horizontalAdvance(text) <= width; };
    // The designed size is the upper limit: text with room to spare is not enlarged.
    QVERIFY(size >= 8 && size <= pixels);
    QVERIFY2(fits(size) || size == 8, qPrintable(QString::number(size)));
    // Together with the check before, this proves the size is the largest: from a design of 16, a
    // result of 13 means that 13 fits and 14 does not.
    QVERIFY2(size == pixels || !fits(size + 1), qPrintable(QString::number(size)));
    QCOMPARE(label.font().bold(), true);
    QCOMPARE(label.font().italic(), italic);
}

void TestForm2::chartMenuEntriesAndCopy()
{
    Form2Fixture fx;
    fx.showRecord();
    QMenu *menu = rightClickMenu(fx.chart(), inField(*fx.chart(), 0.5, 0.5));
    QVERIFY(menu);
    // Each entry reads as text, shortcut and state; a separator has neither text nor shortcut.
    // Clear Reference is disabled because no reference has been set.
    QCOMPARE(
        entriesOf(menu),
        (QStringList{"Copy |  | enabled", "Save Picture As... | Ctrl+S | enabled",
                     "Export Data As CSV... | Ctrl+E | enabled",
                     "Export Data As Spreadsheet... | Ctrl+Shift+E | enabled", " |  | enabled",
                     "Set As Reference |  | enabled", "Load Reference... |  | enabled", "Clear Reference |  | disabled",
                     " |  | enabled", "Marker to Peak | Ctrl+M | enabled", "Add To Overlay | Ctrl+L | enabled"}));
    QVERIFY(fx.messages.isEmpty());

    // Emptied first, so that the SVG found afterwards can only come from the menu entry.
    QGuiApplication::clipboard()->clear();
    choose(menu, QStringLiteral("Copy"));
    QCOMPARE(fx.messages, QStringList{QStringLiteral("Graph is copied to clipboard...")});
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/svg+xml")));
}

void TestForm2::rightButtonStartsNoGesture_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::newRow("Shift: zoom keys") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl: pan keys") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestForm2::rightButtonStartsNoGesture()
{
    QFETCH(Qt::KeyboardModifiers, keys);

    Form2Fixture fx;
    fx.showRecord();
    chart::Tsp_XYPlot *chart = fx.chart();
    // Both axes are noted, because a zoom or a pan would change them together.
    const QList<double> before{chart->LeftAxis()->fMin(), chart->LeftAxis()->fMax(), chart->BottomAxis()->fMin(),
                               chart->BottomAxis()->fMax()};
    const QPoint from = inField(*fx.chart(), 0.2, 0.2), to = inField(*fx.chart(), 0.7, 0.8);
    windowMouse(chart, QEvent::MouseButtonPress, Qt::RightButton, from, keys);
    windowMouse(chart, QEvent::MouseMove, Qt::RightButton, to, keys);
    // Checked in the middle of the drag: a pan would show its own cursor here.
    QCOMPARE(chart->cursor().shape(), Qt::ArrowCursor);
    windowMouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, to, keys);
    // The right button opens the menu even with the keys held. It is closed again, since an open
    // popup would take the mouse events that follow.
    QVERIFY(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();

    QCOMPARE(chart->gesture(), chart::Tsp_XYPlot::Gesture::Idle);
    QVERIFY(!chart->hasSavedRanges());
    QCOMPARE((QList<double>{chart->LeftAxis()->fMin(), chart->LeftAxis()->fMax(), chart->BottomAxis()->fMin(),
                            chart->BottomAxis()->fMax()}),
             before);
    QVERIFY(fx.messages.isEmpty());

    // The left button's double click still copies.
    QTest::mouseDClick(chart, Qt::LeftButton, {}, from);
    // Shows that the ignored right drag has not left the chart in a state that blocks the left
    // button.
    QTest::mouseRelease(chart, Qt::LeftButton, {}, from);
    QCOMPARE(fx.messages, QStringList{QStringLiteral("Graph is copied to clipboard...")});
}

void TestForm2::exportUntilTheTraceIsEmptied()
{
    Form2Fixture fx;
    const protocol::SatView view = fx.showRecord();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SAT-05-HOTBIRD_H.csv"));
    // Each file dialog takes the next answer from this list, so the paths must be in the order of
    // the exports.
    fx.dialogs.answers = {path};
    fx.activate();
    fx.press(Qt::Key_E);
    QVERIFY(fx.messages.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QVERIFY(csv.startsWith("# mode: SAT\n# memory position: 05\n# name: HOTBIRD H\n"));
    const auto [freqs, levels] = csvValues(csv);
    QCOMPARE(freqs, shownPoints(view.record.FreqValues));
    QCOMPARE(levels, shownPoints(view.record.LevelValues));

    // The same data as a workbook; a file that cannot be written says why.
    const QString workbook = dir.filePath(QStringLiteral("SAT-05-HOTBIRD_H.xlsx"));
    const QString nowhere = dir.filePath(QStringLiteral("folder.xlsx"));
    // A folder that already has the file's name makes the write fail on every platform.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    fx.dialogs.answers = {workbook, nowhere};
    fx.activate();
    QTest::keyClick(fx.form.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(fx.messages.isEmpty());
    const WorkbookReader book(workbook);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    // The sheet is named after the record, just like the file but without its extension.
    QCOMPARE(book.sheetNames(), QStringList{"SAT-05-HOTBIRD_H"});
    const WorkbookReader::Cells cells = book.cells("SAT-05-HOTBIRD_H");
    QCOMPARE(text(cells, 3, 2), QString("HOTBIRD H"));
    QCOMPARE(numbers(cells, 13, 248, 1), points(view.record.FreqValues));
    QCOMPARE(numbers(cells, 13, 248, 2), points(view.record.LevelValues));
    QTest::keyClick(fx.form.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fx.messages.size(), 1);
    // "Cannot save " and ": " make 14 characters, so a message longer than the path plus 14 also
    // carries a reason.
    QVERIFY2(fx.messages[0].startsWith("Cannot save " + nowhere + ": ") && fx.messages[0].size() > nowhere.size() + 14,
             qPrintable(fx.messages[0]));
    // The failed export must leave nothing behind in the folder.
    QVERIFY(QDir(nowhere).isEmpty());
    fx.messages.clear();

    // A change of mode: no data to export, while the picture can still be saved.
    fx.form->emptyTrace();
    QMenu *menu = rightClickMenu(fx.chart(), inField(*fx.chart(), 0.5, 0.5));
    QVERIFY(menu);
    // The entries at index 2 and 3 are the two exports; the rest of the menu is not compared here.
    QCOMPARE(entriesOf(menu).mid(2, 2),
             (QStringList{"Export Data As CSV... | Ctrl+E | disabled",
                          "Export Data As Spreadsheet... | Ctrl+Shift+E | disabled"}));
    menu->close();
    fx.activate();
    fx.press(Qt::Key_E);
    QTest::keyClick(fx.form.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    fx.press(Qt::Key_S);
    // Six shortcuts were pressed but only four dialogs opened: the two exports pressed after the
    // trace was emptied do nothing. Saving the picture still suggests the record's name.
    QCOMPARE(fx.dialogs.suggested,
             (QStringList{"SAT-05-HOTBIRD_H.csv", dir.filePath("SAT-05-HOTBIRD_H.xlsx"),
                          dir.filePath("SAT-05-HOTBIRD_H.xlsx"), dir.filePath("SAT-05-HOTBIRD_H.svg")}));
}

void TestForm2::namesFollowTheRecordInTheFolderLastUsed()
{
    // Both chart windows on the same dialogs, as in the program.
    Form2Fixture fx;
    BoxRecorder tvBoxes;
    windows::TForm4 tv(tvBoxes, fx.dialogs);
    tv.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tv));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // Only the first dialog gets an answer; of the later ones just the suggested names are of
    // interest.
    fx.dialogs.answers = {dir.filePath(QStringLiteral("first.svg"))};
    fx.activate();
    fx.press(Qt::Key_S);
    fx.showRecord();
    fx.press(Qt::Key_S);
    // Position 3 is written with two digits in the suggested name, TV-03.
    tv.showRecord(*protocol::tvView(3, sim::defaultTvMemory().record(3), QDateTime::currentDateTime()));
    tv.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&tv));
    QTest::keyClick(&tv, Qt::Key_E, Qt::ControlModifier);

    // The first name is suggested before any record is shown, so it is plain and has no folder.
    // The folder chosen there then leads the names in both windows, because they share the
    // dialogs.
    QCOMPARE(fx.dialogs.suggested,
             (QStringList{"SAT.svg", dir.filePath("SAT-05-HOTBIRD_H.svg"), dir.filePath("TV-03.csv")}));
    QCOMPARE(fx.dialogs.asked.value(0),
             QStringLiteral("Save Picture As | SAT.svg | "
                            "SVG picture (*.svg);;PNG image (*.png);;PDF document (*.pdf);;EMF picture (*.emf)"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("first.svg"))).size() > 0);
    // The dialogs left without an answer must end quietly, with no message in either window.
    QVERIFY(fx.messages.isEmpty() && tvBoxes.texts.isEmpty());
}

// One row for each picture format, because each has to refuse an empty chart.
void TestForm2::noPictureOfAChartWithoutArea_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("SVG") << "SAT-05-HOTBIRD_H.svg";
    QTest::newRow("PNG") << "SAT-05-HOTBIRD_H.png";
    QTest::newRow("PDF") << "SAT-05-HOTBIRD_H.pdf";
    QTest::newRow("EMF") << "SAT-05-HOTBIRD_H.emf";
}

void TestForm2::noPictureOfAChartWithoutArea()
{
    QFETCH(QString, fileName);

    Form2Fixture fx;
    fx.showRecord();
    const int frame = fx.form->frameGeometry().width() - fx.form->width();
    // An outer width of 100 is below the 130 kept beside the panel, so the chart is left with no
    // width at all.
    fx.form->resize(100 - frame, 500);
    QTRY_COMPARE(fx.chart()->width(), 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    fx.dialogs.answers = {path};
    fx.activate();
    fx.press(Qt::Key_S);
    // The dialog still asks for a path, and the refusal names it, so the user knows which file was
    // not written.
    QCOMPARE(fx.messages, QStringList{"Cannot save " + path + ": The chart has no area to draw."});
    // Not even an empty file may be created at the chosen path.
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
