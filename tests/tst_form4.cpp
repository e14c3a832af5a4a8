/*
 * Drives a chart window the way a user would, with mouse, keys and menu actions, then checks the
 * clipboard, the axis ranges, the saved files and the message boxes that result. Each test builds
 * its own Form4Fixture, so zoom, messages and dialog answers start fresh, while the clipboard is
 * shared by the whole process and is cleared or overwritten where old contents could fool a check.
 * Where the order of events matters, a test hangs a callback on the message box and samples the
 * state at that moment. Picture tests compare the exported bytes with a drawing made from the live
 * chart. The entry point fixes the scale before any window exists, because the sizes below depend
 * on it.
 */
#include "chart/xyplot.h"
#include "protocol/views.h"
#include "render/pictures.h"
#include "sim/memory.h"
#include "support/boxrecorder.h"
#include "support/chartmenu.h"
#include "support/chartsettings.h"
#include "support/chartwindow.h"
#include "support/child.h"
#include "support/emfrecords.h"
#include "support/svgpicture.h"
#include "windows/form4.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Compared in full with the recorded messages, so the text and its three dots must match the
// window's exactly.
const QString kCopied = QStringLiteral("Graph is copied to clipboard...");

// Four points on the chart before it is first shown.
struct Form4Fixture : ChartWindowFixture<windows::TForm4>
{
    Form4Fixture()
        : ChartWindowFixture([](windows::TForm4 &form) {
            // The levels run from 40 to 75, inside the 10 to 130 level axis, so the unzoomed trace
            // is not cut off at the top or bottom.
            const double freqs[] = {48.25, 175.25, 471.25, 855.25};
            const double levels[] = {60, 75, 52, 40};
            child<chart::Tsp_XYLine>(&form, "sp_XYLine1")->AddXYArrays(freqs, levels, 4);
        })
    {
        // Looks up onMessage at the time of each box, so a test can set it after construction. The
        // check is needed because calling an empty std::function throws. The lambda holds this, so
        // the fixture must stay at one address.
        boxes.onMessage = [this](const QString &) {
            if (onMessage)
                onMessage();
        };
    }

    // The end point decides the outcome: released over the chart, the drag both copies and zooms;
    // released outside, it zooms without a copy. The release carries Shift as well, because
    // mouseMove takes no modifier.
    void shiftDrag(QPoint from, QPoint to)
    {
        QTest::mousePress(chart(), Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(chart(), to);
        QTest::mouseRelease(chart(), Qt::LeftButton, Qt::ShiftModifier, to);
    }
    // Pairs of minimum and maximum in the order left, bottom, right, top. They are compared with
    // plain ==, so a range has to be untouched, not merely close.
    std::array<std::pair<double, double>, 4> ranges() const
    {
        chart::Tsp_XYPlot *c = chart();
        return {{{c->LeftAxis()->fMin(), c->LeftAxis()->fMax()},
                 {c->BottomAxis()->fMin(), c->BottomAxis()->fMax()},
                 {c->RightAxis()->fMin(), c->RightAxis()->fMax()},
                 {c->TopAxis()->fMin(), c->TopAxis()->fMax()}}};
    }

    // Runs while the message is being reported, which lets a test see the chart as it was at the
    // copy rather than after the whole gesture. Empty by default.
    std::function<void()> onMessage;
};

// Lists folders and hidden entries too, so a leftover temporary file would show up beside the
// expected one.
QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Looks at the offered format alone, so it passes for whichever SVG is there; clear the clipboard
// first when the copy itself is under test.
bool clipboardHoldsSvg()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(QStringLiteral("image/svg+xml"));
}
}

// Qt Test runs these private slots as tests, and a slot ending in _data fills the rows for the
// test of the same name, which then runs once per row.
class TestForm4 : public QObject
{
    Q_OBJECT
private slots:
    void clickAndMenuCopy();
    void dragEndingOverChartCopiesBeforeZoom();
    void dragEndingOutsideZoomsWithoutCopy();
    void restoreClickCopiesFirst();
    void doubleClickCopiesOnce();
    void chartKeepsItsSizeOnResize();
    void mainWithForm1DisabledOrEnabled();
    void levelGridIsGray();
    void copyIsThePictureOnScreen_data();
    void copyIsThePictureOnScreen();
    void captionAndOuterSize();
    void axisSettings_data();
    void axisSettings();
    void panCursor();
    void chartMenuEntriesAndShortcuts_data();
    void chartMenuEntriesAndShortcuts();
    void rightButtonLeavesGesturesAndClickAlone_data();
    void rightButtonLeavesGesturesAndClickAlone();
    void noMenuWhileLeftButtonIsDown();
    void savedFilesReadBack_data();
    void savedFilesReadBack();
    void failedSaveShowsBoxAndLeavesNothing_data();
    void failedSaveShowsBoxAndLeavesNothing();
};

void TestForm4::clickAndMenuCopy()
{
    Form4Fixture fx;
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(fx.chart(), Qt::LeftButton, {}, inField(*fx.chart(), 0.5, 0.5));
    QCOMPARE(fx.messages, QStringList{kCopied});
    QVERIFY(clipboardHoldsSvg());

    // Without this second clear, the SVG left by the click would satisfy the check even if the
    // menu action copied nothing.
    QGuiApplication::clipboard()->clear();
    child<QAction>(fx.form.get(), "Copy1")->trigger();
    QCOMPARE(fx.messages, (QStringList{kCopied, kCopied}));
    QVERIFY(clipboardHoldsSvg());
}

// A zoom made before the copy would leave a maximum below 130 in the sample. The callback
// therefore reads the axis and the clipboard when the message appears, and the last check confirms
// that the zoom did follow.
void TestForm4::dragEndingOverChartCopiesBeforeZoom()
{
    Form4Fixture fx;
    chart::Tsp_Axis *level = fx.chart()->LeftAxis();
    // A list instead of a single value: the comparison fails if the message came twice or not at
    // all, as well as on a wrong maximum.
    QVector<double> levelMaxAtCopy;
    QString svgAtCopy;
    fx.onMessage = [&] {
        levelMaxAtCopy.append(level->fMax());
        svgAtCopy = QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml")));
    };

    fx.shiftDrag(inField(*fx.chart(), 0.2, 0.2), inField(*fx.chart(), 0.6, 0.7));

    QCOMPARE(fx.messages, QStringList{kCopied});
    QCOMPARE(levelMaxAtCopy, QVector<double>{130.0});
    // The angle brackets tie the match to a whole text element, so 130 inside a coordinate does
    // not count.
    QVERIFY(svgAtCopy.contains(QStringLiteral(">130<")));
    QVERIFY(level->fMax() < 130 && level->fMin() > 10);
}

void TestForm4::dragEndingOutsideZoomsWithoutCopy()
{
    Form4Fixture fx;
    const double freqMin = fx.chart()->BottomAxis()->fMin();
    // The release lands 40 pixels beyond the right and bottom edges, so it is no click on the
    // chart, yet the zoom still has to happen.
    fx.shiftDrag(inField(*fx.chart(), 0.3, 0.3), QPoint(fx.chart()->width() + 40, fx.chart()->height() + 40));
    QVERIFY(fx.messages.isEmpty());
    QVERIFY(fx.chart()->BottomAxis()->fMin() > freqMin);
    QVERIFY(fx.chart()->LeftAxis()->fMax() < 130);
}

void TestForm4::restoreClickCopiesFirst()
{
    Form4Fixture fx;
    fx.shiftDrag(inField(*fx.chart(), 0.2, 0.2), inField(*fx.chart(), 0.6, 0.7));
    QVector<double> levelMaxAtCopy;
    // Set after the drag, so the drag's own copy is not sampled and the list holds one entry, from
    // the click below.
    fx.onMessage = [&] { levelMaxAtCopy.append(fx.chart()->LeftAxis()->fMax()); };
    const double zoomedMax = fx.chart()->LeftAxis()->fMax();

    // A Shift click without movement restores the full range. The sample must still show the
    // zoomed maximum, while the axis afterwards reads 130. The two messages are one from the drag
    // and one from this click.
    QTest::mouseClick(fx.chart(), Qt::LeftButton, Qt::ShiftModifier, inField(*fx.chart(), 0.5, 0.5));

    QCOMPARE(levelMaxAtCopy, QVector<double>{zoomedMax});
    QCOMPARE(fx.chart()->LeftAxis()->fMax(), 130.0);
    QCOMPARE(fx.messages.size(), 2);
}

void TestForm4::doubleClickCopiesOnce()
{
    Form4Fixture fx;
    const QPoint at = inField(*fx.chart(), 0.5, 0.5);
    QTest::mousePress(fx.chart(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(fx.chart(), Qt::LeftButton, {}, at);
    // The second press arrives as a double-click event but is followed by an ordinary release. If
    // that release counted as a click, a second message would appear.
    QTest::mouseDClick(fx.chart(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(fx.chart(), Qt::LeftButton, {}, at);
    QCOMPARE(fx.messages, QStringList{kCopied});
}

void TestForm4::chartKeepsItsSizeOnResize()
{
    Form4Fixture fx;
    // One size larger and one smaller than the 617 by 385 chart, so both stretching and shrinking
    // would be caught. The width is polled because a resize may take effect only after events are
    // processed.
    fx.form->resize(900, 700);
    QTRY_COMPARE(fx.form->width(), 900);
    QCOMPARE(fx.chart()->geometry(), QRect(0, 0, 617, 385));
    fx.form->resize(300, 200);
    QTRY_COMPARE(fx.form->width(), 300);
    QCOMPARE(fx.chart()->geometry(), QRect(0, 0, 617, 385));
}

void TestForm4::mainWithForm1DisabledOrEnabled()
{
    Form4Fixture fx;
    QWidget form1;
    form1.setWindowTitle(QStringLiteral("Form1"));
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    fx.form->setMainWindow(&form1);
    fx.form->activateWindow();
    // Form4 has to be active beforehand, or the later check that it stayed active would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));

    // With the target disabled, the action reports the failure, leaves the target disabled and
    // moves no focus.
    form1.setEnabled(false);
    child<QAction>(fx.form.get(), "Main1")->trigger();
    QCOMPARE(fx.messages, QStringList{QStringLiteral("Cannot focus a disabled or invisible window")});
    QVERIFY(!form1.isEnabled());
    QCOMPARE(QApplication::activeWindow(), fx.form.get());

    // Despite the wording of the message, a hidden but enabled window is no error: it is shown and
    // activated, and the message count stays at 1.
    form1.setEnabled(true);
    form1.hide();
    child<QAction>(fx.form.get(), "Main1")->trigger();
    QVERIFY(form1.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    QCOMPARE(fx.messages.size(), 1);
}

void TestForm4::levelGridIsGray()
{
    Form4Fixture fx;
    // A new QImage has undefined contents, so the chart must paint its whole field. Its ratio is
    // 1, which maps one chart pixel to one image pixel.
    QImage image(fx.chart()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    fx.chart()->paint(painter, image.rect());
    painter.end();

    // The level grid crosses the field at each of its ticks: count the rows of
    // a column near the field's left edge, left of the trace's first point.
    const QRect field = fx.chart()->fieldRect();
    const int x = field.left() + 3;
    int grayRows = 0;
    for (int y = field.top() + 1; y < field.bottom(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        // A pixel in this column may be white or exactly #808080. A blended edge or a trace
        // reaching this far left would fail here.
        if (pixel != qRgb(0xff, 0xff, 0xff))
            QCOMPARE(QColor(pixel).name(), QStringLiteral("#808080"));
        grayRows += pixel == qRgb(0x80, 0x80, 0x80);
    }
    QVERIFY2(grayRows >= 10, qPrintable(QString::number(grayRows)));
}

void TestForm4::copyIsThePictureOnScreen_data()
{
    QTest::addColumn<double>("swing");
    QTest::addColumn<bool>("zoom");

    // The levels run 70 +- swing on the 10 to 130 axis.
    QTest::newRow("levels on the axis") << 30.0 << false;
    // 70 +- 80 reaches from about -10 to 150, past both ends of the axis; a swing of 30 stays
    // within 40 to 100 and leaves the axis only through a zoom.
    QTest::newRow("levels off the axis") << 80.0 << false;
    QTest::newRow("zoomed") << 30.0 << true;
}

void TestForm4::copyIsThePictureOnScreen()
{
    QFETCH(double, swing);
    QFETCH(bool, zoom);

    Form4Fixture fx;
    chart::Tsp_XYPlot *chart = fx.chart();
    auto *trace = child<chart::Tsp_XYLine>(fx.form.get(), "sp_XYLine1");
    std::vector<double> freqs(40), levels(40);
    // Forty points from 48.25 to 828.25 in steps of 20. The sine's argument ends at 13 radians, a
    // little over two full waves, so the trace crosses a zoomed range's edges repeatedly.
    for (size_t i = 0; i < freqs.size(); ++i) {
        freqs[i] = 48.25 + 20.0 * double(i);
        levels[i] = 70 + swing * std::sin(double(i) / 3);
    }
    // Drops the fixture's four points, which would otherwise be joined to the new curve.
    trace->Clear();
    trace->AddXYArrays(freqs.data(), levels.data(), int(freqs.size()));
    if (zoom)
        fx.shiftDrag(inField(*fx.chart(), 0.2, 0.2), inField(*fx.chart(), 0.6, 0.7));
    // Taken after the zoom, so contains() judges the levels against the range now shown.
    const chart::AxisMap levelMap = chart->axisMap(chart->LeftAxis());
    bool runsOut = false;
    for (double level : levels)
        runsOut = runsOut || !levelMap.contains(level);
    // Checks the row's own premise before the pictures are compared. The threshold is 60 because
    // 70 - 60 and 70 + 60 are exactly the axis ends, 10 and 130.
    QCOMPARE(runsOut, swing > 60 || zoom);

    child<QAction>(fx.form.get(), "Copy1")->trigger();
    const QByteArray svg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    // The screen at one device pixel per pixel, as the SVG is drawn here.
    const ScreenPicture screen = screenPicture(*chart, {trace}, [chart] { return chart->rasterPicture(1.0); });
    compareWithScreen(svg, screen);
}

void TestForm4::captionAndOuterSize()
{
    Form4Fixture fx;
    QCOMPARE(fx.form->windowTitle(), QStringLiteral("TV"));
    // The frame geometry includes the title bar and borders, so it is larger than the chart and
    // depends on the frame margins the platform reports.
    QCOMPARE(fx.form->frameGeometry(), QRect(235, 285, 632, 463));
    QCOMPARE(fx.chart()->geometry(), QRect(0, 0, 617, 385));
}

void TestForm4::axisSettings_data()
{
    axisSettingsColumns();
    const QColor gray(0x80, 0x80, 0x80), black(0, 0, 0);
    // The values must follow the columns set up by axisSettingsColumns in order and type, since Qt
    // Test matches them by position.
    QTest::newRow("left, level") << "left" << 9 << 4 << 13 << "##.#" << gray << true << 1;
    QTest::newRow("bottom, frequency") << "bottom" << 200 << 18 << 10 << "###0.##" << black << true << 1;
    QTest::newRow("right") << "right" << 57 << 4 << 5 << "###0.##" << gray << false << 1;
    QTest::newRow("top") << "top" << 56 << 4 << 5 << "###0.##" << gray << false << 1;
}

void TestForm4::axisSettings()
{
    Form4Fixture fx;
    compareAxisSettings(fx.chart());
}

void TestForm4::panCursor()
{
    Form4Fixture fx;
    // The expected value is wrapped in an optional, so a result with no cursor at all fails as
    // well.
    QCOMPARE(cursorWhilePanning(fx.chart(), inField(*fx.chart(), 0.3, 0.3), inField(*fx.chart(), 0.5, 0.5)),
             std::optional<Qt::CursorShape>(Qt::ArrowCursor));
}

void TestForm4::chartMenuEntriesAndShortcuts_data()
{
    QTest::addColumn<bool>("record");
    QTest::addColumn<QStringList>("exportEntries");
    QTest::addColumn<QString>("setReferenceEntry");
    QTest::addColumn<QString>("overlayEntry");
    QTest::addColumn<QStringList>("suggested");

    // Entries read as text, shortcut and state, separated by bars. Without a record the export
    // shortcuts are disabled, so pressing all three keys suggests a single name, the picture's.
    QTest::newRow("before a record") << false
                                     << QStringList{"Export Data As CSV... | Ctrl+E | disabled",
                                                    "Export Data As Spreadsheet... | Ctrl+Shift+E | disabled"}
                                     << "Set As Reference |  | disabled" << "Add To Overlay | Ctrl+L | disabled"
                                     << QStringList{"TV.svg"};
    QTest::newRow("with a record") << true
                                   << QStringList{"Export Data As CSV... | Ctrl+E | enabled",
                                                  "Export Data As Spreadsheet... | Ctrl+Shift+E | enabled"}
                                   << "Set As Reference |  | enabled" << "Add To Overlay | Ctrl+L | enabled"
                                   << QStringList{"TV-03.svg", "TV-03.csv", "TV-03.xlsx"};
}

void TestForm4::chartMenuEntriesAndShortcuts()
{
    QFETCH(bool, record);
    QFETCH(QStringList, exportEntries);
    QFETCH(QString, setReferenceEntry);
    QFETCH(QString, overlayEntry);
    QFETCH(QStringList, suggested);

    Form4Fixture fx;
    if (record)
        fx.showRecord();
    QMenu *menu = rightClickMenu(fx.chart(), inField(*fx.chart(), 0.5, 0.5));
    QVERIFY(menu);
    // The order counts too. A separator appears as an entry with empty text, and "Clear Reference"
    // is disabled in both rows because no reference has been loaded.
    QCOMPARE(entriesOf(menu),
             (QStringList{"Copy |  | enabled", "Save Picture As... | Ctrl+S | enabled"} + exportEntries
              + QStringList{" |  | enabled", setReferenceEntry, "Load Reference... |  | enabled",
                            "Clear Reference |  | disabled", " |  | enabled", overlayEntry}));
    QVERIFY(fx.messages.isEmpty());

    // "Copy" is the menu bar's Copy.
    QGuiApplication::clipboard()->clear();
    choose(menu, QStringLiteral("Copy"));
    QVERIFY(!menu->isVisible());
    QCOMPARE(fx.messages, QStringList{kCopied});
    QVERIFY(clipboardHoldsSvg());

    // The dialogs cancel: only what they were asked for shows.
    fx.activate();
    // Pressed in the order of the suggested list: picture, CSV, spreadsheet.
    QTest::keyClick(fx.form.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(fx.form.get(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(fx.form.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fx.dialogs.suggested, suggested);
}

void TestForm4::rightButtonLeavesGesturesAndClickAlone_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::newRow("plain") << Qt::KeyboardModifiers();
    QTest::newRow("Shift: zoom keys") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl: pan keys") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestForm4::rightButtonLeavesGesturesAndClickAlone()
{
    QFETCH(Qt::KeyboardModifiers, keys);

    Form4Fixture fx;
    fx.showRecord();
    // Plain text as a marker: an unwanted copy would replace it, which shows even if no message
    // appeared.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier contents"));
    const auto before = fx.ranges();
    const QPoint from = inField(*fx.chart(), 0.2, 0.2), to = inField(*fx.chart(), 0.7, 0.8);

    // A full press, move and release across half the field, long enough that the left button with
    // the same keys would zoom or pan.
    windowMouse(fx.chart(), QEvent::MouseButtonPress, Qt::RightButton, from, keys);
    windowMouse(fx.chart(), QEvent::MouseMove, Qt::RightButton, to, keys);
    windowMouse(fx.chart(), QEvent::MouseButtonRelease, Qt::RightButton, to, keys);
    // The cast gives null when no popup is open or the popup is not a menu, so one check covers
    // both.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    menu->close();

    QCOMPARE(fx.chart()->gesture(), chart::Tsp_XYPlot::Gesture::Idle);
    QVERIFY(!fx.chart()->hasSavedRanges());
    QVERIFY(fx.ranges() == before);
    QVERIFY(fx.messages.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier contents"));

    // An ordinary click must still copy afterwards, which shows that the right button left no
    // half-finished gesture behind.
    QTest::mouseClick(fx.chart(), Qt::LeftButton, {}, from);
    QCOMPARE(fx.messages, QStringList{kCopied});
    QVERIFY(clipboardHoldsSvg());
}

void TestForm4::noMenuWhileLeftButtonIsDown()
{
    Form4Fixture fx;
    const QPoint at = inField(*fx.chart(), 0.5, 0.5);
    windowMouse(fx.chart(), QEvent::MouseButtonPress, Qt::LeftButton, at);
    // The right click comes between the left press and release. It must open nothing, and the
    // release must still complete the click with one copy.
    QVERIFY(!rightClickMenu(fx.chart(), at));
    windowMouse(fx.chart(), QEvent::MouseButtonRelease, Qt::LeftButton, at);
    QCOMPARE(fx.messages, QStringList{kCopied});
}

void TestForm4::savedFilesReadBack_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("key");

    QTest::newRow("SVG") << "chart.svg" << int(Qt::Key_S);
    QTest::newRow("PNG") << "chart.png" << int(Qt::Key_S);
    QTest::newRow("PDF") << "chart.pdf" << int(Qt::Key_S);
    QTest::newRow("EMF") << "chart.emf" << int(Qt::Key_S);
    // The suffix is lowered to choose the PNG checks, while the folder listing is compared with
    // the name as given, so its capitals must survive.
    QTest::newRow("extension in capitals") << "CHART.PNG" << int(Qt::Key_S);
    QTest::newRow("CSV") << "TV-03.csv" << int(Qt::Key_E);
}

void TestForm4::savedFilesReadBack()
{
    QFETCH(QString, fileName);
    QFETCH(int, key);

    Form4Fixture fx;
    // The returned view is kept to rebuild the strip and to check the CSV values against what was
    // shown.
    const protocol::TvView view = fx.showRecord();
    // Makes the later emptiness check speak for the save alone.
    fx.messages.clear();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    fx.dialogs.answers = {path};
    fx.activate();
    QTest::keyClick(fx.form.get(), Qt::Key(key), Qt::ControlModifier);
    QVERIFY2(fx.messages.isEmpty(), qPrintable(fx.messages.join(u'\n')));
    // Exactly one entry, so a temporary file left beside the result fails the test.
    QCOMPARE(filesIn(dir), QStringList{fileName});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    chart::Tsp_XYPlot *chart = fx.chart();
    const qreal dpr = chart->devicePixelRatioF();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Every picture is the chart as the screen shows it with the readout strip under it, at the chart's width.
    if (suffix == QLatin1String("svg")) {
        // An embedded bitmap would look right at this size, so its absence is checked separately:
        // the picture has to stay vector.
        QVERIFY(!bytes.contains("<image"));
        const render::ReadoutStrip strip = render::tvReadoutStrip(view, nullptr);
        const QSize size = render::recordPictureSize(*chart, strip);
        QCOMPARE(QSvgRenderer(bytes).viewBox(), QRect(QPoint(), size));
        QCOMPARE(size.width(), chart->width());
        QVERIFY(size.height() > chart->height());
        // The lambda captures size, chart and strip by reference, so the object is usable only
        // while this branch runs.
        const WholePicture whole{
            size, [&](QPainter &p) { render::paintRecordPicture(p, QRect(QPoint(), size), *chart, strip); }};
        // The chart part is the screen's at one device pixel per pixel; the strip under it is
        // compared with its own drawing, and holds the record's readings.
        const auto grab = [&] {
            // Draws the whole picture, strip included, then lays the chart's raster over its top
            // part. The reference thus takes the chart from the screen and the strip from its own
            // drawing.
            QImage picture(size, QImage::Format_ARGB32);
            QPainter p(&picture);
            whole.paint(p);
            p.drawImage(0, 0, chart->rasterPicture(1.0));
            return picture;
        };
        const ScreenPicture screen
            = screenPicture(*chart, {child<chart::Tsp_XYLine>(fx.form.get(), "sp_XYLine1")}, grab, whole);
        compareWithScreen(bytes, screen);
        QStringList stripTexts;
        for (const PictureText &text : screen.texts) {
            // Text placed lower than the chart's height belongs to the strip.
            if (text.at.y() > chart->height())
                stripTexts << text.text;
        }
        QVERIFY2(stripTexts.contains(QStringLiteral("Attenuation: 10 dB")), qPrintable(stripTexts.join(u'|')));
        QVERIFY(stripTexts.contains(QStringLiteral("Span: 8 MHz")));
    } else if (suffix == QLatin1String("png")) {
        QImage png;
        QVERIFY(png.loadFromData(bytes, "PNG"));
        // With a ratio of 2, the 617 pixel wide chart gives a PNG 1234 pixels wide.
        QCOMPARE(png.width(), qRound(chart->width() * dpr));
        QVERIFY(png.height() > qRound(chart->height() * dpr));
        QImage copied = chart->rasterPicture(dpr).convertToFormat(QImage::Format_RGB32);
        copied.setDevicePixelRatio(1);
        // Cropping to the copied picture's rectangle leaves the strip out, and converting both
        // sides to RGB32 keeps a differing pixel format from counting as a difference.
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32).copy(copied.rect()), copied);
    } else if (suffix == QLatin1String("pdf")) {
        QVERIFY(bytes.startsWith("%PDF"));
        // "/Type /Page" also matches the start of "/Type /Pages", so the page tree is subtracted:
        // one page and one tree node give 2 - 1 = 1.
        QCOMPARE(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1);
        QVERIFY(!bytes.contains("/Subtype /Image"));
        // Latin-1 turns every byte into one character, so the compressed parts of the file cannot
        // upset the search.
        const QRegularExpressionMatch box
            = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                  .match(QString::fromLatin1(bytes));
        QVERIFY(box.hasMatch());
        // PDF measures in 1/72 inch. At 96 dpi the factor is 0.75, so 617 pixels become 462.75
        // points, and the height must exceed (385 + 20) * 0.75 = 303.75.
        const double points = 72.0 / chart->logicalDpiX();
        QVERIFY(qAbs(box.captured(1).toDouble() - chart->width() * points) < 1);
        QVERIFY(box.captured(2).toDouble() > (chart->height() + 20) * points);
    } else if (suffix == QLatin1String("emf")) {
        // The metafile's header record first, with its signature and the picture's bounds;
        // every text of the chart's own metafile is there, and the strip's under it.
        QCOMPARE(bytes.left(4), QByteArray::fromHex("01000000"));
        QCOMPARE(bytes.mid(40, 4), QByteArray(" EMF"));
        const emf::File saved = emf::parse(bytes);
        QVERIFY(saved.error.isEmpty());
        const emf::RectL bounds = saved.records.first().as<emf::Header>().rclBounds;
        QCOMPARE(QPoint(bounds.left, bounds.top), QPoint(0, 0));
        // The bounds include their last pixel, so a 617 wide chart ends at 616.
        QCOMPARE(bounds.right, chart->width() - 1);
        QVERIFY(bounds.bottom > chart->height());
        // Collects the texts whose reference point lies strictly under the given y: 0 takes those
        // of the whole picture, the chart's height those of the strip.
        const auto texts = [](const emf::File &file, int below) {
            QStringList all;
            for (const emf::Record &r : file.records) {
                if (r.is<emf::ExtTextOutW>() && r.as<emf::ExtTextOutW>().emrtext.ptlReference.y > below)
                    all << r.text();
            }
            return all;
        };
        for (const QString &text : texts(emf::parse(chart->emfPicture()), 0))
            QVERIFY2(texts(saved, 0).contains(text), qPrintable(text));
        QVERIFY(texts(saved, chart->height()).contains(QStringLiteral("Attenuation: 10 dB")));
    } else {
        QVERIFY(bytes.startsWith("# mode: TV\n# memory position: 03\n"));
        const auto [freqs, levels] = csvValues(bytes);
        // Both sides are reduced to the points that are shown, so the file is held to the visible
        // trace rather than to the record's raw arrays.
        QCOMPARE(freqs, shownPoints(view.record.FreqValues));
        QCOMPARE(levels, shownPoints(view.record.LevelValues));
    }
}

void TestForm4::failedSaveShowsBoxAndLeavesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    // The two rows fail for different reasons: the first path's parent folder does not exist, the
    // second path is itself an existing folder.
    QTest::newRow("picture into a missing folder") << "missing/TV-03.svg" << int(Qt::Key_S);
    QTest::newRow("data onto a folder") << "folder" << int(Qt::Key_E);
}

void TestForm4::failedSaveShowsBoxAndLeavesNothing()
{
    QFETCH(QString, target);
    QFETCH(int, key);

    Form4Fixture fx;
    fx.showRecord();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Created for both rows, so the final listing is the same in each: this folder and nothing
    // else.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = dir.filePath(target);
    fx.dialogs.answers = {path};
    fx.activate();
    QTest::keyClick(fx.form.get(), Qt::Key(key), Qt::ControlModifier);

    QCOMPARE(fx.messages.size(), 1);
    const QString prefix = QStringLiteral("Cannot save ") + path + QStringLiteral(": ");
    // The size check demands a reason after the colon, without fixing its wording, which may vary
    // by system.
    QVERIFY2(fx.messages.first().startsWith(prefix) && fx.messages.first().size() > prefix.size(),
             qPrintable(fx.messages.first()));
    QCOMPARE(filesIn(dir), QStringList{"folder"});
    // A file written into the folder instead of over it would escape the listing above, so the
    // inside is checked too.
    QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

int main(int argc, char *argv[])
{
    // Pictures follow the device pixel ratio: at 2, one that leaves it out shows.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    // Fixes the logical resolution at 96 dpi whatever the screen reports, which keeps
    // font-dependent sizes and the PDF's point sizes predictable.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestForm4 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form4.moc"
