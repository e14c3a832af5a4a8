/*
 * Tests the reference trace that a chart shows next to the live one: the difference at the marker,
 * axes and legend, pictures, loading from a file, and the CSV columns. The records are synthetic,
 * with frequencies and levels that follow simple formulas, so expected readings can be worked out
 * by hand. The window tests show one record, make it the reference through the chart's menu, then
 * show a second one as the live trace. That order matters, because the menu command takes whatever
 * the window shows at that moment. Scripted dialogs and a message box recorder take the user's
 * place.
 */
#include "chart/xyplot.h"
#include "files/archivereader.h"
#include "files/recorddata.h"
#include "files/recordfile.h"
#include "files/reference.h"
#include "protocol/record.h"
#include "protocol/views.h"
#include "render/archivereport.h"
#include "render/charts.h"
#include "render/pictures.h"
#include "sim/memory.h"
#include "support/boxrecorder.h"
#include "support/chartmenu.h"
#include "support/chartwindow.h"
#include "support/child.h"
#include "support/documenttime.h"
#include "support/picturecompare.h"
#include "support/svgpicture.h"
#include "support/svgread.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Peaks = QList<std::pair<int, double>>;

// Two download times that differ in date and hour, so a title or a CSV line shows by its time
// alone whether it describes the live trace or the reference.
const QDateTime kLiveTime(QDate(2026, 12, 24), QTime(11, 30));
const QDateTime kReferenceTime(QDate(2026, 6, 1), QTime(9, 5));

// Memory 05 of the simulated instrument with its 248 points replaced: frequency
// first + i * step, level level(i); the marker on point `markerPoint`.
protocol::SatView satTrace(double first, double step, const std::function<double(int)> &level, int markerPoint = 5,
                           const QDateTime &downloaded = kLiveTime)
{
    // The simulated record supplies the fields a test does not care about, such as the memory name
    // HOTBIRD H that the titles are compared with. It is dereferenced unchecked, so memory 05 must
    // decode.
    protocol::SatView view = *protocol::satView(5, sim::defaultSatMemory().record(5), downloaded);
    for (int i = 0; i < 248; ++i) {
        view.record.FreqValues[size_t(i)] = first + i * step;
        view.record.LevelValues[size_t(i)] = level(i);
    }
    // Set after the frequencies are replaced, since the marker has to name one of the new ones.
    // With 950 and 5, the default point 5 gives 975 MHz.
    view.markerFrequency = view.record.FreqValues[size_t(markerPoint)];
    return view;
}

// The level is captured by value, so the returned function stays usable after this call has ended.
std::function<double(int)> flat(double level)
{
    return [level](int) { return level; };
}

// Peaks of the given heights at the given points over a floor of 40.
std::function<double(int)> peaks(const Peaks &at)
{
    // The list is copied into the function, which lets callers pass a temporary. If a point were
    // listed twice, its first entry would win.
    return [at](int i) {
        for (const auto &[point, level] : at) {
            if (point == i)
                return level;
        }
        // Points that are not listed get the floor, so a listed peak has to be above 40 to be the
        // highest.
        return 40.0;
    };
}

// A window of the SAT kind with lookups for the parts these tests read. Each lookup searches by
// object name at the time of the call, so renaming an object in the form breaks the tests here and
// not at compile time.
struct SatRig : ChartWindowFixture<windows::TForm2>
{
    chart::Tsp_XYLine *referenceLine() const { return child<chart::Tsp_XYLine>(form.get(), "referenceLine"); }
    chart::Tsp_XYLine *trace() const { return child<chart::Tsp_XYLine>(form.get(), "sp_XYLine1"); }
    QScrollBar *scrollBar() const { return child<QScrollBar>(form.get(), "ScrollBar1"); }
    QLabel *label(const char *name) const { return child<QLabel>(form.get(), name); }
    // Picks an entry from the menu that a right click in the middle of the field opens. A failed
    // QVERIFY leaves this helper but not the calling test, which goes on with the failure
    // recorded.
    void menuCommand(const QString &entry)
    {
        QMenu *menu = rightClickMenu(chart(), inField(*chart(), 0.5, 0.5));
        QVERIFY(menu);
        choose(menu, entry);
    }
    // Shows `view`, then makes it the reference through the chart's menu.
    void setReference(const protocol::SatView &view)
    {
        // The command takes the trace on show, so the record must be shown first. Afterwards the
        // window still shows `view` as its live trace too, until the test shows another record.
        form->showRecord(view);
        menuCommand(QStringLiteral("Set As Reference"));
    }
};

// A file that cannot be opened reads as empty, so the comparison that follows fails instead of the
// helper.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

// Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table, and
// the test runs once for each row. The column names and types there must match the QFETCH lines of
// the test, as the match is made at run time.
class TestReference : public QObject
{
    Q_OBJECT
private slots:
    void differenceAtTheMarker_data();
    void differenceAtTheMarker();
    void differenceHidesWithTheCursorAndTheReference();
    void markerToPeak_data();
    void markerToPeak();
    void referenceKeepsTheAxesAndStaysThroughReads();
    void copyWithReferenceIsThePictureOnScreen_data();
    void copyWithReferenceIsThePictureOnScreen();
    void archivePicturesDrawTheReference();
    void controlCharactersInTheNameLeaveEveryPictureValid_data();
    void controlCharactersInTheNameLeaveEveryPictureValid();
    void loadReferenceOfTheOtherModeIsRefused_data();
    void loadReferenceOfTheOtherModeIsRefused();
    void loadReferenceOfTheWindowsMode();
    void csvWithAndWithoutReference();
    void aRecordAgainstItselfDiffersNowhere();
};

// Each row gives both traces as a start and a step, a flat live level, the point the marker goes
// to, and the text expected there. Point p of the live trace lies at liveFirst + p * liveStep, and
// the reference is read at that frequency, not at point p.
void TestReference::differenceAtTheMarker_data()
{
    QTest::addColumn<double>("refFirst");
    QTest::addColumn<double>("refStep");
    QTest::addColumn<double>("liveFirst");
    QTest::addColumn<double>("liveStep");
    QTest::addColumn<double>("liveLevel");
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("expected");

    // The reference's level is 30 + 0.5 i at its point i.
    QTest::newRow("equal frequencies") << 950.0 << 5.0 << 950.0 << 5.0 << 83.6 << 100 << QString("Δ +3.6 dB");
    // The reference has 30 + 0.5 * 100 = 80 here, so the live level lies below it and the text
    // must carry a minus sign.
    QTest::newRow("equal frequencies, below") << 950.0 << 5.0 << 950.0 << 5.0 << 77.5 << 100 << QString("Δ -2.5 dB");
    // 1452 MHz lies 2/5 of the way from 80.0 (1450) to 80.5 (1455): 80.2.
    QTest::newRow("shifted frequencies") << 950.0 << 5.0 << 952.0 << 5.0 << 83.6 << 100 << QString("Δ +3.4 dB");
    // Point 100 lies at 2000 + 500 = 2500 MHz, while the reference stops at 950 + 247 * 5 = 2185
    // MHz. With nothing to compare, a dash is expected rather than a value held over from the end.
    QTest::newRow("marker above the reference") << 950.0 << 5.0 << 2000.0 << 5.0 << 83.6 << 100 << QString("Δ –");
    // 1200 to 1694 MHz: 1250 MHz is its point 25, 42.5.
    QTest::newRow("other start and stop, inside")
        << 1200.0 << 2.0 << 950.0 << 5.0 << 45.0 << 60 << QString("Δ +2.5 dB");
    // Point 10 lies at 1000 MHz, below the reference's start at 1200 MHz.
    QTest::newRow("other start and stop, below its start")
        << 1200.0 << 2.0 << 950.0 << 5.0 << 45.0 << 10 << QString("Δ –");
    // 1690 MHz is its point 245, 152.5; 1695 would lie above its stop at 1694.
    QTest::newRow("other start and stop, near its stop")
        << 1200.0 << 2.0 << 950.0 << 5.0 << 152.0 << 148 << QString("Δ -0.5 dB");
    // Point 149 lies at 950 + 745 = 1695 MHz, just 1 MHz past the last reference point, so
    // together with the row before it this pins down the upper limit.
    QTest::newRow("other start and stop, above its stop")
        << 1200.0 << 2.0 << 950.0 << 5.0 << 152.0 << 149 << QString("Δ –");
}

void TestReference::differenceAtTheMarker()
{
    QFETCH(double, refFirst);
    QFETCH(double, refStep);
    QFETCH(double, liveFirst);
    QFETCH(double, liveStep);
    QFETCH(double, liveLevel);
    QFETCH(int, point);
    QFETCH(QString, expected);

    // A new window for each row, so no reference is left over from the row before.
    SatRig rig;
    QLabel *delta = rig.label("LabelDelta");
    // Before a reference is set there is nothing to subtract, so the label starts hidden.
    QVERIFY(!delta->isVisible());
    rig.setReference(satTrace(refFirst, refStep, [](int i) { return 30 + 0.5 * i; }));
    rig.form->showRecord(satTrace(liveFirst, liveStep, flat(liveLevel)));
    QVERIFY(delta->isVisible());

    // The readout follows the scroll bar as the others do.
    rig.scrollBar()->setValue(point - 1);
    // The scroll bar is put one point short and the last step is made with the key, so the readout
    // is tested with a user's input as well as a set value. This needs a point of at least 1.
    rig.scrollBar()->setFocus();
    QTest::keyClick(rig.scrollBar(), Qt::Key_Down);
    QCOMPARE(rig.scrollBar()->value(), point);
    QCOMPARE(delta->text(), expected);
    // The level readout keeps showing the live level itself; the reference changes the difference
    // alone.
    QCOMPARE(rig.label("Label9")->text(), QString::asprintf("%2.1f dBuV ", liveLevel));
}

// The difference needs both a reference and the cursor. Either one going away must hide it, and
// switching the cursor back on must bring it back while the reference is still set.
void TestReference::differenceHidesWithTheCursorAndTheReference()
{
    SatRig rig;
    QLabel *delta = rig.label("LabelDelta");
    rig.setReference(satTrace(950, 5, flat(50)));
    // Both traces are flat, so the difference is 52 - 50 = 2.0 wherever the marker lies. The
    // marker is on point 20 here and on point 5 in the reference.
    rig.form->showRecord(satTrace(950, 5, flat(52), 20));
    QCOMPARE(delta->text(), QString("Δ +2.0 dB"));
    QVERIFY(delta->isVisible());

    QAction *cursor = child<QAction>(rig.form.get(), "Cursor1");
    cursor->trigger();
    QVERIFY(!delta->isVisible());
    cursor->trigger();
    QVERIFY(delta->isVisible());

    rig.menuCommand(QStringLiteral("Clear Reference"));
    QVERIFY(!delta->isVisible());
    // Clearing empties the line itself and takes the legend away, although the live trace is still
    // on show: the legend belongs to a chart with a reference.
    QCOMPARE(rig.referenceLine()->Count(), 0);
    QVERIFY(rig.chart()->legendRect().isEmpty());
}

// Each row lists the peaks, how the command is given and under which conditions, then the point
// the marker must end on and the frequency text for it. For example, point 120 lies at 950 + 600 =
// 1550 MHz.
void TestReference::markerToPeak_data()
{
    QTest::addColumn<Peaks>("peakList");
    QTest::addColumn<bool>("zoomTopHalf");
    QTest::addColumn<bool>("cursorOff");
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("label8");

    // Point i lies at 950 + 5 i MHz; the record puts the marker on point 5.
    QTest::newRow("one peak, key") << Peaks{{120, 80.0}} << false << false << false << 120 << "1550MHz";
    QTest::newRow("one peak, menu") << Peaks{{120, 80.0}} << false << false << true << 120 << "1550MHz";
    // The higher point comes first in the list, so the expected 70 shows that the lower point on
    // the trace wins, whatever the order of the list. It lies at 950 + 350 = 1300 MHz.
    QTest::newRow("equal highs: the first")
        << Peaks{{150, 80.0}, {70, 80.0}} << false << false << false << 70 << "1300MHz";
    // The highest peak, 85 at point 200, lies at 1950 MHz and is zoomed out of view. Of the two
    // left in view, 70 at 1100 MHz beats 65 at 1250 MHz.
    QTest::newRow("highest outside the zoomed range")
        << Peaks{{200, 85.0}, {30, 70.0}, {60, 65.0}} << true << false << false << 30 << "1100MHz";
    // Without the cursor the command must leave the marker on point 5, at 975 MHz, although a
    // clear peak exists.
    QTest::newRow("Cursor off") << Peaks{{120, 80.0}} << false << true << false << 5 << "975MHz";
}

void TestReference::markerToPeak()
{
    QFETCH(Peaks, peakList);
    QFETCH(bool, zoomTopHalf);
    QFETCH(bool, cursorOff);
    QFETCH(bool, viaMenu);
    QFETCH(int, expected);
    QFETCH(QString, label8);

    SatRig rig;
    rig.form->showRecord(satTrace(950, 5, peaks(peakList)));
    // The marker starts on the record's own point, so a later move is the work of the command.
    QCOMPARE(rig.scrollBar()->value(), 5);
    chart::Tsp_XYPlot *chart = rig.chart();
    if (zoomTopHalf) {
        // The frequency axis runs downward: the top of the field holds the low frequencies.
        const QPoint a = inField(*rig.chart(), 0.02, 0.02), b = inField(*rig.chart(), 0.98, 0.45);
        // A drag with Shift held zooms to the rectangle between the two points.
        QTest::mousePress(chart, Qt::LeftButton, Qt::ShiftModifier, a);
        QTest::mouseMove(chart, b);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::ShiftModifier, b);
        // Checks what the zoom row rests on: the peaks at 1100 and 1250 MHz are inside the range,
        // and the highest one at 1950 MHz is outside. If a change of layout broke this, the
        // expected point would mean nothing.
        QVERIFY(chart->LeftAxis()->fMin() < 1100 && chart->LeftAxis()->fMax() > 1250);
        QVERIFY(chart->LeftAxis()->fMax() < 1950);
    }
    if (cursorOff)
        child<QAction>(rig.form.get(), "Cursor1")->trigger();
    // Read before the command, because with the cursor off the level readout must stay exactly as
    // it was.
    const QString level9 = rig.label("Label9")->text();

    if (viaMenu) {
        rig.menuCommand(QStringLiteral("Marker to Peak"));
    } else {
        // A shortcut reaches its action only in the active window, so the window is activated
        // before the key is sent.
        rig.activate();
        QTest::keyClick(rig.form.get(), Qt::Key_M, Qt::ControlModifier);
    }
    QCOMPARE(rig.scrollBar()->value(), expected);
    // What the scroll bar's change does follows: the marker line and the readouts.
    QCOMPARE(rig.label("Label8")->text(), label8);
    // The marker line stands at a frequency, not at a point number: 950 + 5 * 120 = 1550 for point
    // 120.
    QCOMPARE(child<chart::Tsp_LineMarker>(rig.form.get(), "sp_LineMarker1")->Position(), 950.0 + 5 * expected);
    if (!cursorOff)
        QCOMPARE(rig.label("Label9")->text(), QString::asprintf("%2.1f dBuV ", peaks(peakList)(expected)));
    else
        QCOMPARE(rig.label("Label9")->text(), level9);
}

// The live trace alone decides the axes. A reference that is wider, that arrives during a zoom, or
// that is left alone in the chart must not change them or get lost.
void TestReference::referenceKeepsTheAxesAndStaysThroughReads()
{
    SatRig rig;
    chart::Tsp_XYPlot *chart = rig.chart();
    // A reference from 500 to 2970 MHz, far wider than the live trace.
    const protocol::SatView wide = satTrace(500, 10, flat(45), 5, kReferenceTime);
    rig.form->showRecord(satTrace(950, 5, flat(55)));
    // The range of the live trace with no reference set. The same trace is shown again after the
    // wide one became the reference, and must give exactly this range.
    const std::pair<double, double> liveRange{chart->LeftAxis()->fMin(), chart->LeftAxis()->fMax()};
    rig.form->showRecord(wide);
    rig.menuCommand(QStringLiteral("Set As Reference"));
    rig.form->showRecord(satTrace(950, 5, flat(55)));
    QCOMPARE((std::pair{chart->LeftAxis()->fMin(), chart->LeftAxis()->fMax()}), liveRange);
    QCOMPARE(rig.referenceLine()->Count(), 248);
    // On this chart Y is the frequency and X the level, so the first Y is the start of the
    // reference.
    QCOMPARE(rig.referenceLine()->GetY(0), 500.0);
    QCOMPARE(rig.referenceLine()->Title(), QString("Reference: Memory 05 HOTBIRD H, 2026-06-01 09:05"));
    QCOMPARE(child<chart::Tsp_XYLine>(rig.form.get(), "sp_XYLine1")->Title(),
             QString("Trace: Memory 05 HOTBIRD H, 2026-12-24 11:30"));

    // A zoom stays as it is when a reference comes.
    const QPoint a = inField(*rig.chart(), 0.2, 0.2), b = inField(*rig.chart(), 0.6, 0.7);
    QTest::mousePress(chart, Qt::LeftButton, Qt::ShiftModifier, a);
    QTest::mouseMove(chart, b);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::ShiftModifier, b);
    // All four limits are kept, since a zoom narrows the level axis as well as the frequency axis.
    const QList<double> zoomed{chart->LeftAxis()->fMin(), chart->LeftAxis()->fMax(), chart->BottomAxis()->fMin(),
                               chart->BottomAxis()->fMax()};
    rig.menuCommand(QStringLiteral("Set As Reference"));
    QCOMPARE((QList<double>{chart->LeftAxis()->fMin(), chart->LeftAxis()->fMax(), chart->BottomAxis()->fMin(),
                            chart->BottomAxis()->fMax()}),
             zoomed);
    // The live trace was on show this time, so it has replaced the wide reference: the start is
    // now 950, not 500. This shows that the command did run and the equal axes are no accident.
    QCOMPARE(rig.referenceLine()->GetY(0), 950.0);

    // A change of mode empties the trace and keeps the reference; the legend then names the reference alone.
    const QRect twoLines = chart->legendRect();
    rig.form->emptyTrace();
    QCOMPARE(rig.referenceLine()->Count(), 248);
    const QRect oneLine = chart->legendRect();
    QVERIFY(!oneLine.isEmpty());
    // One entry fewer makes the legend lower, which is how the test sees that the emptied trace is
    // no longer named.
    QVERIFY(oneLine.height() < twoLines.height());
}

// The modifier held during the drag chooses the view: none leaves the ranges as read, Shift zooms
// and Ctrl pans.
void TestReference::copyWithReferenceIsThePictureOnScreen_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("dragKeys");
    QTest::newRow("as read") << Qt::KeyboardModifiers();
    QTest::newRow("zoomed") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("panned") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestReference::copyWithReferenceIsThePictureOnScreen()
{
    QFETCH(Qt::KeyboardModifiers, dragKeys);

    SatRig rig;
    chart::Tsp_XYPlot *chart = rig.chart();
    // The two curves differ in shape, start and height, so a copy that mixed up the lines or their
    // colours could not match the screen.
    rig.setReference(satTrace(960, 5, [](int i) { return 50 + 12 * std::cos(i / 9.0); }));
    rig.form->showRecord(satTrace(950, 5, [](int i) { return 55 + 15 * std::sin(i / 12.0); }));
    const QRect field = chart->fieldRect();
    dragAcrossField(chart, dragKeys);
    // Confirms that the drag had its effect: after a zoom or a pan the chart has ranges to go back
    // to, after a plain drag it has none.
    QCOMPARE(chart->hasSavedRanges(), dragKeys != Qt::NoModifier);

    child<QAction>(rig.form.get(), "Copy1")->trigger();
    const QByteArray svg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    chart::Tsp_XYLine *reference = rig.referenceLine();
    // The screen is described with both lines named, and the grab is passed as a function for the
    // helper to call. The copied SVG is compared with this description at the end.
    const ScreenPicture screen
        = screenPicture(*chart, {reference, rig.trace()}, [chart] { return chart->grab().toImage(); });
    // The reference is there, in the field, on the screen; the copy holds its line, and the legend
    // above the field.
    const QColor referenceColour(0x30, 0x90, 0xff);
    // Counting pixels guards against an empty success: without a reference on the screen, a copy
    // that lacks it too would still match.
    QVERIFY2(countColour(screen.withLines, field, referenceColour) > 100, "no reference on the screen");
    QVERIFY(std::any_of(screen.lines.cbegin(), screen.lines.cend(),
                        [&](const StrokedLine &line) { return line.colour == referenceColour; }));
    QVERIFY(!screen.legend.isEmpty());
    QVERIFY(screen.legend.bottom() < field.top());
    compareWithScreen(svg, screen);
}

// Three routes to an SVG: the clipboard, the save dialog and the renderer used for archives. All
// of them must cope with the same name.
void TestReference::controlCharactersInTheNameLeaveEveryPictureValid_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("copy") << "copy";
    QTest::newRow("Save Picture As") << "saved";
    QTest::newRow("archive") << "archive";
}

void TestReference::controlCharactersInTheNameLeaveEveryPictureValid()
{
    QFETCH(QString, picture);

    // Header bytes 0x01, 0x0B and 0x1B in the memory name, in the caption and both legend entries.
    protocol::SatView view = satTrace(950, 5, flat(55));
    // The literal is split after \x01 because B is a hexadecimal digit: written in one piece, the
    // escape would run on into \x01B and swallow the letter.
    const QByteArray name("HOT\x01"
                          "BIRD\x0b\x1b");
    // The field is cleared first so that no letters of the old name remain behind the ten new
    // bytes.
    view.record.MemoryName.fill(0);
    std::copy(name.cbegin(), name.cend(), view.record.MemoryName.begin());
    // The caption was made from the old name when the view was built, so it has to be made again
    // from the changed record.
    view.caption = protocol::satCaption(5, view.record);
    SatRig rig;
    // The same view serves as reference and live trace, which puts the name into both legend
    // entries as well as the caption.
    rig.setReference(view);
    chart::Tsp_XYPlot *chart = rig.chart();
    // The screen shows the name as it always has.
    QVERIFY(chart->TopAxis()->Caption().contains(QString::fromLatin1(name)));
    QCOMPARE(chart->legendRect().isEmpty(), false);

    QByteArray svg;
    QTemporaryDir dir;
    if (picture == "copy") {
        child<QAction>(rig.form.get(), "Copy1")->trigger();
        svg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    } else if (picture == "saved") {
        const QString path = dir.filePath(QStringLiteral("chart.svg"));
        // The answer must be in place before the key is sent, as the save dialog takes it from
        // this list.
        rig.dialogs.answers = {path};
        rig.activate();
        QTest::keyClick(rig.form.get(), Qt::Key_S, Qt::ControlModifier);
        svg = readAll(path);
    } else {
        // No window draws this picture. It gets the chart's size and the window's own reference,
        // so its texts can be compared with those on the screen.
        render::ChartPictures pictures({}, chart->size(), QSize(617, 385), rig.form->reference());
        svg = pictures.picture(view);
    }

    // Well-formed XML, each control character a U+FFFD in the texts the screen draws.
    const SvgPicture read = readSvg(svg, chart->size());
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // The replacement the pictures are expected to make: every character of the control category
    // becomes U+FFFD and the rest stays. XML 1.0 does not allow these three control characters,
    // not even as escapes.
    const auto printable = [](QString text) {
        for (QChar &c : text) {
            if (c.category() == QChar::Other_Control)
                c = QChar::ReplacementCharacter;
        }
        return text;
    };
    QList<PictureText> expected = paintedTexts(*chart);
    int named = 0;
    for (PictureText &text : expected) {
        // Counted before the text is replaced on the next line, since the raw name would no longer
        // be found afterwards.
        named += text.text.contains(QString::fromLatin1(name));
        text.text = printable(text.text);
    }
    // The caption, the reference's legend entry and the live trace's legend entry.
    QCOMPARE(named, 3);
    // The chart's texts come first in the picture and in the order they are painted; whatever
    // follows them is the strip.
    QCOMPARE(read.texts.mid(0, expected.size()), expected);
    // A saved picture's strip and title name the memory with the same U+FFFD.
    const QList<PictureText> strip = read.texts.mid(expected.size());
    QCOMPARE(strip.isEmpty(), picture == "copy");
    int namedInStrip = 0;
    for (const PictureText &text : strip) {
        // Replacing changes nothing, so the strip holds no control character.
        QCOMPARE(printable(text.text), text.text);
        namedInStrip += text.text.contains(printable(QString::fromLatin1(name)));
    }
    // The strip names the memory twice, and a copy has no strip and no title with the name.
    QCOMPARE(namedInStrip, picture == "copy" ? 0 : 2);
    QCOMPARE(readSvg(svg).title.contains(printable(QString::fromLatin1(name))), picture != "copy");
}

// Archive pictures are drawn without a window, from a view and the reference of its mode. The same
// two views are drawn with and without references, so the reference colour must come from the
// references alone.
void TestReference::archivePicturesDrawTheReference()
{
    const protocol::SatView live = satTrace(950, 5, flat(55));
    const protocol::ReferenceTrace reference = files::referenceOf(satTrace(950, 5, flat(45), 5, kReferenceTime));
    const protocol::TvView tv = *protocol::tvView(3, sim::defaultTvMemory().record(3), kLiveTime);
    const protocol::ReferenceTrace tvReference = files::referenceOf(tv);

    render::ChartPictures without({}, QSize(479, 477), QSize(617, 385));
    // The references are passed by address; as locals declared earlier they outlive the object
    // that is given them.
    render::ChartPictures with({}, QSize(479, 477), QSize(617, 385), &reference, &tvReference);
    QVERIFY(!without.picture(live).contains("#3090ff"));
    QVERIFY(!without.picture(tv).contains("#3090ff"));
    const QByteArray sat = with.picture(live);
    QVERIFY(sat.contains("#3090ff"));
    // Both legend entries name memory 05, so the download time is what tells the reference from
    // the live trace.
    QVERIFY(sat.contains("Memory 05 HOTBIRD H, 2026-06-01 09:05"));
    QVERIFY(sat.contains("Memory 05 HOTBIRD H, 2026-12-24 11:30"));
    const QByteArray tvPicture = with.picture(tv);
    QVERIFY(tvPicture.contains("#3090ff"));
    // This legend text has no name after the number, unlike that of the SAT record.
    QVERIFY(tvPicture.contains("Memory 03, 2026-12-24 11:30"));
}

void TestReference::loadReferenceOfTheOtherModeIsRefused_data()
{
    QTest::addColumn<bool>("tvWindow");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a TV record in Spec-Memory") << false << "a TV record, not a SAT record";
    QTest::newRow("a SAT record in TV") << true << "a SAT record, not a TV record";
}

// Loading a file of the wrong mode must give one message and leave the earlier reference as it
// was. The test sets a reference first, so there is something that could be lost.
void TestReference::loadReferenceOfTheOtherModeIsRefused()
{
    QFETCH(bool, tvWindow);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("other.qcrec"));
    // The file gets the mode that the window does not show, with a response of that same mode, so
    // the file itself is valid and the mode is the sole reason to refuse it.
    const protocol::Mode other = tvWindow ? protocol::Mode::Sat : protocol::Mode::Tv;
    const QByteArray response = tvWindow ? sim::defaultSatMemory().record(5) : sim::defaultTvMemory().record(3);
    // The function returns something that tests true when writing fails, hence the negation.
    QVERIFY(!files::writeRecordFile(path, other, tvWindow ? 5 : 3, response, kReferenceTime));

    // The window gets references to both objects, so they are declared before it and destroyed
    // after it.
    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    // The two forms have no fixture in common here, so the test holds either one as a QMainWindow
    // and finds the chart and the line by search.
    std::unique_ptr<QMainWindow> window;
    if (tvWindow) {
        auto tv = std::make_unique<windows::TForm4>(boxes, dialogs);
        tv->showRecord(*protocol::tvView(3, sim::defaultTvMemory().record(3), kLiveTime));
        window = std::move(tv);
    } else {
        auto sat = std::make_unique<windows::TForm2>(boxes, dialogs);
        sat->showRecord(satTrace(950, 5, flat(55)));
        window = std::move(sat);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *chart = window->findChild<chart::Tsp_XYPlot *>();
    auto *referenceLine = child<chart::Tsp_XYLine>(window.get(), "referenceLine");
    const QPoint middle = chart->fieldRect().center();
    QMenu *menu = rightClickMenu(chart, middle);
    QVERIFY(menu);
    choose(menu, QStringLiteral("Set As Reference"));
    // The first frequency of the reference just set; after the refusal it must be the same.
    const double before = referenceLine->GetY(0);

    dialogs.answers = {path};
    menu = rightClickMenu(chart, middle);
    QVERIFY(menu);
    choose(menu, QStringLiteral("Load Reference..."));
    // Comparing the whole list also proves that no second message came up.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Cannot open %1: %2").arg(path, reason)});
    // Count, first frequency and title together show that neither the points nor the name of the
    // refused file got through.
    QCOMPARE(referenceLine->Count(), 248);
    QCOMPARE(referenceLine->GetY(0), before);
    QCOMPARE(referenceLine->Title(),
             QString(tvWindow ? "Reference: Memory 03, 2026-12-24 11:30"
                              : "Reference: Memory 05 HOTBIRD H, 2026-12-24 11:30"));
}

void TestReference::loadReferenceOfTheWindowsMode()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SAT-05.qcrec"));
    const QByteArray response = sim::defaultSatMemory().record(5);
    QVERIFY(!files::writeRecordFile(path, protocol::Mode::Sat, 5, response, kReferenceTime));
    // The expected values come from decoding the same bytes directly, so they hold for whatever
    // the simulated record contains.
    const protocol::SatView saved = *protocol::satView(5, response, kReferenceTime);

    SatRig rig;
    QMenu *menu = rightClickMenu(rig.chart(), inField(*rig.chart(), 0.5, 0.5));
    QVERIFY(menu);
    // Before any record: nothing to set, nothing to clear, a file to load.
    QCOMPARE(entriesOf(menu).mid(5, 3),
             (QStringList{"Set As Reference |  | disabled", "Load Reference... |  | enabled",
                          "Clear Reference |  | disabled"}));
    // Given while the menu is open, but before the entry is chosen, because choosing it asks for
    // the file.
    rig.dialogs.answers = {path};
    choose(menu, QStringLiteral("Load Reference..."));
    QVERIFY(rig.boxes.texts.isEmpty());
    QCOMPARE(rig.referenceLine()->Count(), 248);
    // The last point is compared, with the frequency in Y and the level in X, so a load that
    // stopped early would show.
    QCOMPARE(rig.referenceLine()->GetY(247), saved.record.FreqValues[247]);
    QCOMPARE(rig.referenceLine()->GetX(247), saved.record.LevelValues[247]);
    menu = rightClickMenu(rig.chart(), inField(*rig.chart(), 0.5, 0.5));
    QVERIFY(menu);
    QCOMPARE(entriesOf(menu).value(7), QStringLiteral("Clear Reference |  | enabled"));
    // No entry was chosen this time, so the menu has to be closed here.
    menu->close();
}

// Exports the same live trace twice, with a reference and after clearing it, and compares the two
// files line by line.
void TestReference::csvWithAndWithoutReference()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SatRig rig;
    // The reference from 1200 to 1694 MHz at 30 + 0.5 i; the live trace from 950 MHz at 45.
    rig.setReference(satTrace(1200, 2, [](int i) { return 30 + 0.5 * i; }, 5, kReferenceTime));
    rig.form->showRecord(satTrace(950, 5, flat(45)));

    const QString with = dir.filePath(QStringLiteral("with.csv"));
    const QString without = dir.filePath(QStringLiteral("without.csv"));
    rig.dialogs.answers = {with};
    rig.activate();
    QTest::keyClick(rig.form.get(), Qt::Key_E, Qt::ControlModifier);
    rig.menuCommand(QStringLiteral("Clear Reference"));
    rig.dialogs.answers = {without};
    rig.activate();
    QTest::keyClick(rig.form.get(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(rig.boxes.texts.isEmpty());

    const QList<QByteArray> lines = readAll(with).split('\n');
    const QByteArray referenceTime = documentTime(kReferenceTime).toUtf8();
    // The position of the column line is searched, not assumed, and the other checks count from
    // it. If it is missing, indexOf gives -1 and the next line fails.
    const qsizetype header = lines.indexOf("frequency_mhz,level_dbuv,reference_dbuv");
    QVERIFY(header > 0);
    QCOMPARE(lines.mid(header - 3, 3),
             (QList<QByteArray>{"# downloaded: " + documentTime(kLiveTime).toUtf8(),
                                // Quoted whole, so that its comma does not split it into two cells.
                                "\"# reference: Memory 05 HOTBIRD H, " + referenceTime + "\"",
                                "# reference downloaded: " + referenceTime}));
    // 950 MHz lies below the reference; 1250 is its point 25; 1255 lies halfway between 1254 and 1256;
    // 1690 is its point 245; 1695 lies above its stop.
    QCOMPARE(lines.value(header + 1), QByteArray("950,45,"));
    QCOMPARE(lines.value(header + 61), QByteArray("1250,45,42.5"));
    // 1255 MHz is 55 MHz above the reference's start, or 27.5 steps of 2, and 30 + 0.5 * 27.5 =
    // 43.75.
    QCOMPARE(lines.value(header + 62), QByteArray("1255,45,43.75"));
    QCOMPARE(lines.value(header + 149), QByteArray("1690,45,152.5"));
    // Outside the reference the cell is empty but its comma stays, so every row keeps three
    // columns.
    QCOMPARE(lines.value(header + 150), QByteArray("1695,45,"));
    // The lines up to and including the column line, 248 points, and the empty piece that split()
    // leaves after the last newline.
    QCOMPARE(lines.size(), header + 1 + 248 + 1);

    // Without a reference, the file is as it always was: the same settings, two columns.
    const QList<QByteArray> plain = readAll(without).split('\n');
    const qsizetype plainHeader = plain.indexOf("frequency_mhz,level_dbuv");
    // The file without a reference lacks the two lines about it, so its column line comes two
    // lines earlier.
    QCOMPARE(plainHeader, header - 2);
    QCOMPARE(plain.mid(0, plainHeader), lines.mid(0, header - 2));
    QCOMPARE(plain.mid(plainHeader + 1, 3), (QList<QByteArray>{"950,45", "955,45", "960,45"}));
    QCOMPARE(plain.size(), plainHeader + 1 + 248 + 1);
    QVERIFY(!readAll(without).contains("reference"));
}

// A narrow span gives a record several points of one frequency, at different
// levels; compared with itself, each point meets its own level wherever the
// difference is read: the window, the picture's strip, the archive's readings,
// the CSV's reference column and an overlay's columns.
void TestReference::aRecordAgainstItselfDiffersNowhere()
{
    protocol::SatView view = satTrace(950, 5, [](int i) { return 30 + 0.5 * i; });
    // Integer division pairs the points: 100 and 101 both lie at 950 + 5 * 50 = 1200 MHz, with
    // levels 80 and 80.5. A lookup by frequency alone could return 80 for both and show a
    // difference of 0.5 at point 101.
    for (int i = 0; i < 248; ++i)
        view.record.FreqValues[size_t(i)] = 950 + 5 * (i / 2);
    // The second of the two points at 1200 MHz, where the archive reads it.
    view.markerFrequency = 1200;
    SatRig rig;
    rig.setReference(view);
    rig.form->showRecord(view);
    const protocol::ReferenceTrace reference = files::referenceOf(view);

    // Mismatches are collected and compared at the end, so one run names every place that differs
    // instead of stopping at the first.
    QStringList differing;
    rig.scrollBar()->setFocus();
    for (int point = 0; point < 247; ++point) {
        rig.scrollBar()->setValue(point);
        if (const QString delta = rig.label("LabelDelta")->text(); delta != "Δ +0.0 dB")
            differing << QString("window at %1: %2").arg(point).arg(delta);
        // The reading carries the point's index besides its frequency, which is what tells the two
        // points of a pair apart.
        const protocol::MarkerReading marker{view.record.FreqValues[size_t(point)],
                                             view.record.LevelValues[size_t(point)], point};
        // value() gives an empty entry where a row or cell is missing, so a changed strip is
        // reported as a difference and does not end the test with an index out of range.
        const QStringList strip = render::satReadoutStrip(view, marker, &reference).rows.value(3);
        if (strip.value(1) != "Difference at marker: +0.0 dB")
            differing << QString("strip at %1: %2").arg(point).arg(strip.join(", "));
    }
    const files::ArchivedPosition archived{"SAT-05-HOTBIRD_H.qcrec", view};
    if (const QString delta = render::deltaText(archived, reference, protocol::TextStyle::Document); delta != "+0.0 dB")
        differing << "archive: " + delta;
    const files::RecordData data = files::recordData(view, &reference, std::nullopt);
    // The same trace twice: the two columns must agree on each line, including the lines that
    // share a frequency.
    const files::RecordData overlay = files::overlayData(protocol::Mode::Sat, {reference, reference});
    // Equal sizes are established first, because the loops below index both lists with one
    // counter.
    QCOMPARE(data.reference.size(), data.levels.size());
    QCOMPARE(overlay.traces.size(), 2);
    QCOMPARE(overlay.traces[1].levels.size(), overlay.traces[0].levels.size());
    for (qsizetype i = 0; i < data.levels.size(); ++i) {
        if (data.reference[i] != data.levels[i])
            differing << QString("reference column at %1").arg(i);
    }
    for (qsizetype i = 0; i < overlay.traces[0].levels.size(); ++i) {
        if (overlay.traces[1].levels[i] != overlay.traces[0].levels[i])
            differing << QString("overlay at %1").arg(i);
    }
    QCOMPARE(differing, QStringList());
}

QTEST_MAIN(TestReference)
#include "tst_reference.moc"
