#include "chart/xyplot.h"
#include "windows/form4.h"
#include "support/boxrecorder.h"
#include "support/child.h"
#include "support/picturecompare.h"

#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {
const QString kCopied = QStringLiteral("Graph is copied to clipboard...");

struct Form4Fixture
{
    Form4Fixture()
    {
        boxes.onMessage = [this](const QString &) {
            if (onMessage)
                onMessage();
        };
        form = std::make_unique<TForm4>(boxes);
        const double freqs[] = {48.25, 175.25, 471.25, 855.25};
        const double levels[] = {60, 75, 52, 40};
        child<Tsp_XYLine>(form.get(), "sp_XYLine1")->AddXYArrays(freqs, levels, 4);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    Tsp_XYPlot *chart() const { return child<Tsp_XYPlot>(form.get(), "sp_XYPlotSpec1"); }
    QPoint inField(double fx, double fy) const
    {
        const QRect f = chart()->fieldRect();
        return QPoint(f.left() + int(f.width() * fx), f.top() + int(f.height() * fy));
    }
    void shiftDrag(QPoint from, QPoint to)
    {
        QTest::mousePress(chart(), Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(chart(), to);
        QTest::mouseRelease(chart(), Qt::LeftButton, Qt::ShiftModifier, to);
    }

    BoxRecorder boxes;
    QStringList &messages = boxes.texts;
    std::unique_ptr<TForm4> form;
    std::function<void()> onMessage;
};

bool clipboardHoldsSvg()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(QStringLiteral("image/svg+xml"));
}
}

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
    void axisFlagWords();
};

void TestForm4::clickAndMenuCopy()
{
    Form4Fixture fx;
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(fx.chart(), Qt::LeftButton, {}, fx.inField(0.5, 0.5));
    QCOMPARE(fx.messages, QStringList{kCopied});
    QVERIFY(clipboardHoldsSvg());

    QGuiApplication::clipboard()->clear();
    child<QAction>(fx.form.get(), "Copy1")->trigger();
    QCOMPARE(fx.messages, (QStringList{kCopied, kCopied}));
    QVERIFY(clipboardHoldsSvg());
}

void TestForm4::dragEndingOverChartCopiesBeforeZoom()
{
    Form4Fixture fx;
    Tsp_Axis *level = fx.chart()->LeftAxis();
    QVector<double> levelMaxAtCopy;
    QString svgAtCopy;
    fx.onMessage = [&] {
        levelMaxAtCopy.append(level->fMax());
        svgAtCopy = QString::fromUtf8(
                QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml")));
    };

    fx.shiftDrag(fx.inField(0.2, 0.2), fx.inField(0.6, 0.7));

    QCOMPARE(fx.messages, QStringList{kCopied});
    QCOMPARE(levelMaxAtCopy, QVector<double>{130.0});
    QVERIFY(svgAtCopy.contains(QStringLiteral(">130<")));
    QVERIFY(level->fMax() < 130 && level->fMin() > 10);
}

void TestForm4::dragEndingOutsideZoomsWithoutCopy()
{
    Form4Fixture fx;
    const double freqMin = fx.chart()->BottomAxis()->fMin();
    fx.shiftDrag(fx.inField(0.3, 0.3), QPoint(fx.chart()->width() + 40, fx.chart()->height() + 40));
    QVERIFY(fx.messages.isEmpty());
    QVERIFY(fx.chart()->BottomAxis()->fMin() > freqMin);
    QVERIFY(fx.chart()->LeftAxis()->fMax() < 130);
}

void TestForm4::restoreClickCopiesFirst()
{
    Form4Fixture fx;
    fx.shiftDrag(fx.inField(0.2, 0.2), fx.inField(0.6, 0.7));
    QVector<double> levelMaxAtCopy;
    fx.onMessage = [&] { levelMaxAtCopy.append(fx.chart()->LeftAxis()->fMax()); };
    const double zoomedMax = fx.chart()->LeftAxis()->fMax();

    QTest::mouseClick(fx.chart(), Qt::LeftButton, Qt::ShiftModifier, fx.inField(0.5, 0.5));

    QCOMPARE(levelMaxAtCopy, QVector<double>{zoomedMax});
    QCOMPARE(fx.chart()->LeftAxis()->fMax(), 130.0);
    QCOMPARE(fx.messages.size(), 2);
}

void TestForm4::doubleClickCopiesOnce()
{
    Form4Fixture fx;
    const QPoint at = fx.inField(0.5, 0.5);
    QTest::mousePress(fx.chart(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(fx.chart(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(fx.chart(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(fx.chart(), Qt::LeftButton, {}, at);
    QCOMPARE(fx.messages, QStringList{kCopied});
}

void TestForm4::chartKeepsItsSizeOnResize()
{
    Form4Fixture fx;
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
    QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));

    form1.setEnabled(false);
    child<QAction>(fx.form.get(), "Main1")->trigger();
    QCOMPARE(fx.messages, QStringList{QStringLiteral("Cannot focus a disabled or invisible window")});
    QVERIFY(!form1.isEnabled());
    QCOMPARE(QApplication::activeWindow(), fx.form.get());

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
    QTest::newRow("levels off the axis") << 80.0 << false;
    QTest::newRow("zoomed") << 30.0 << true;
}

void TestForm4::copyIsThePictureOnScreen()
{
    QFETCH(double, swing);
    QFETCH(bool, zoom);

    Form4Fixture fx;
    Tsp_XYPlot *chart = fx.chart();
    auto *trace = child<Tsp_XYLine>(fx.form.get(), "sp_XYLine1");
    std::vector<double> freqs(40), levels(40);
    for (size_t i = 0; i < freqs.size(); ++i) {
        freqs[i] = 48.25 + 20.0 * double(i);
        levels[i] = 70 + swing * std::sin(double(i) / 3);
    }
    trace->Clear();
    trace->AddXYArrays(freqs.data(), levels.data(), int(freqs.size()));
    if (zoom)
        fx.shiftDrag(fx.inField(0.2, 0.2), fx.inField(0.6, 0.7));
    const AxisMap levelMap = chart->axisMap(chart->LeftAxis());
    bool runsOut = false;
    for (double level : levels)
        runsOut = runsOut || !levelMap.contains(level);
    QCOMPARE(runsOut, swing > 60 || zoom);

    child<QAction>(fx.form.get(), "Copy1")->trigger();
    const QByteArray svg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    const QImage copied = renderSvg(svg, chart->size());
    // Blurred over 3x3 pixels, antialiasing alone was seen to set the field and its frame
    // apart by up to 50 in a channel; a line missing or a pixel away gives 85. The labels
    // are left out: Qt's renderer takes no font list and shows its default face.
    const int difference = blurredDifference(copied, chart->grab().toImage(), chart->fieldRect().adjusted(-2, -2, 2, 2));
    QVERIFY2(difference <= 64, qPrintable(QString::number(difference)));

    Tsp_LineAttr hidden = trace->LineAttr();
    hidden.Visible = false;
    trace->setLineAttr(hidden);
    QCOMPARE(differingOutside(copied, renderSvg(chart->svgPicture(), chart->size()), chart->fieldRect()), 0);
}

void TestForm4::axisFlagWords()
{
    Form4Fixture fx;
    QCOMPARE(int(fx.chart()->LeftAxis()->SFlags()), 9);
    QCOMPARE(int(fx.chart()->BottomAxis()->SFlags()), 200);
    QCOMPARE(int(fx.chart()->RightAxis()->SFlags()), 57);
    QCOMPARE(int(fx.chart()->TopAxis()->SFlags()), 56);
}

QTEST_MAIN(TestForm4)
#include "tst_form4.moc"
