#include "chart/xyplot.h"
#include "session/instrumentsession.h"
#include "support/boxrecorder.h"
#include "support/chartsettings.h"
#include "support/child.h"
#include "support/threewindows.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

namespace {

// The pixel size a label shows its text in: as designed where the text fits the
// label's width, else the largest smaller size at which it does.
int fittedPixelSize(const QLabel &label, int designed)
{
    QFont font = label.font();
    for (int pixels = designed; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (qRound(QFontMetricsF(font).horizontalAdvance(label.text())) <= label.width())
            return pixels;
    }
    return 8;
}

// Whether every pixel of the ring `inset` pixels inside the image's edge has the colour.
bool ringIs(const QImage &image, int inset, QColor colour)
{
    const QRect r = image.rect().adjusted(inset, inset, -inset, -inset);
    for (int x = r.left(); x <= r.right(); ++x) {
        if (image.pixelColor(x, r.top()) != colour || image.pixelColor(x, r.bottom()) != colour)
            return false;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        if (image.pixelColor(r.left(), y) != colour || image.pixelColor(r.right(), y) != colour)
            return false;
    }
    return true;
}

}

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    // The main window's labels and the TV button, on the panel behind them.
    void mainWindowControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Label1") << "Label1" << QRect(40, 72, 137, 20);
        QTest::newRow("Label2") << "Label2" << QRect(187, 72, 6, 20);
        QTest::newRow("RadioButton2") << "RadioButton2" << QRect(200, 89, 97, 15);
        QTest::newRow("Label5") << "Label5" << QRect(8, 128, 235, 16);
    }

    void mainWindowControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        ThreeWindows w;
        const QWidget *control = child<QWidget>(&w.form1, qPrintable(name));
        QCOMPARE(control->parentWidget(), child<QFrame>(&w.form1, "Panel1"));
        QCOMPARE(control->geometry(), geometry);
    }

    // The banner strip along the top of the main window and the status line along its
    // bottom, each the full width inside the background panel's bevel.
    void mainWindowStrips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("top");
        QTest::addColumn<int>("height");
        QTest::newRow("Panel2, the banner") << "Panel2" << true << 56;
        QTest::newRow("Panel3, the status line") << "Panel3" << false << 32;
    }

    void mainWindowStrips()
    {
        QFETCH(QString, name);
        QFETCH(bool, top);
        QFETCH(int, height);
        ThreeWindows w;
        const QFrame *panel1 = child<QFrame>(&w.form1, "Panel1");
        const QRect inside = panel1->contentsRect();
        const QWidget *strip = child<QWidget>(&w.form1, qPrintable(name));
        QCOMPARE(strip->parentWidget(), panel1);
        QCOMPARE(strip->geometry(),
                 QRect(inside.left(), top ? inside.top() : inside.bottom() + 1 - height, inside.width(), height));
    }

    // The labels' fonts; where the face at hand runs wider than the design's, a label
    // takes the largest smaller size that fits, never a larger one.
    void labelFonts_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("Form1 Label1") << "Form1" << "Label1" << 16 << true << false;
        QTest::newRow("Form1 Label2") << "Form1" << "Label2" << 16 << true << false;
        QTest::newRow("Form1 Label5") << "Form1" << "Label5" << 15 << true << true;
        QTest::newRow("Form2 Label1, Start:") << "Form2" << "Label1" << 13 << false << false;
        QTest::newRow("Form2 Label2, Stop:") << "Form2" << "Label2" << 11 << false << false;
        QTest::newRow("Form2 Label3, Span:") << "Form2" << "Label3" << 11 << false << false;
        QTest::newRow("Form2 Label4") << "Form2" << "Label4" << 11 << false << false;
        QTest::newRow("Form2 Label5") << "Form2" << "Label5" << 11 << false << false;
        QTest::newRow("Form2 Label6") << "Form2" << "Label6" << 11 << false << false;
        QTest::newRow("Form2 Label7, Marker:") << "Form2" << "Label7" << 11 << false << false;
        QTest::newRow("Form2 Label8") << "Form2" << "Label8" << 11 << false << false;
        QTest::newRow("Form2 Label9, the level") << "Form2" << "Label9" << 16 << true << false;
    }

    void labelFonts()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        ThreeWindows w;
        const QLabel *label = child<QLabel>(w.window(window), qPrintable(name));
        const QFont font = label->font();
        QCOMPARE(font.pixelSize(), fittedPixelSize(*label, pixels));
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
    }

    // The font of the ticks' labels and of the caption.
    void chartFonts_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("Spec-Memory") << "Form2" << 11 << true;
        QTest::newRow("TV") << "Form4" << 11 << false;
    }

    void chartFonts()
    {
        QFETCH(QString, window);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        ThreeWindows w;
        const QFont font = w.chart(window)->font();
        QCOMPARE(font.pixelSize(), pixels);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), false);
    }

    // Where the readouts of "Spec-Memory" stand on their panel.
    void readoutPositions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("Label1") << "Label1" << QPoint(8, 16);
        QTest::newRow("Label4") << "Label4" << QPoint(16, 32);
        QTest::newRow("Label2") << "Label2" << QPoint(8, 56);
        QTest::newRow("Label5") << "Label5" << QPoint(16, 72);
        QTest::newRow("Label3") << "Label3" << QPoint(8, 96);
        QTest::newRow("Label6") << "Label6" << QPoint(16, 112);
        QTest::newRow("Label7") << "Label7" << QPoint(8, 136);
        QTest::newRow("Label8") << "Label8" << QPoint(16, 152);
        QTest::newRow("Label9") << "Label9" << QPoint(8, 176);
    }

    void readoutPositions()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, topLeft);
        ThreeWindows w;
        const QLabel *label = child<QLabel>(&w.form2, qPrintable(name));
        QCOMPARE(label->parentWidget(), child<QFrame>(&w.form2, "Panel1"));
        QCOMPARE(label->pos(), topLeft);
    }

    // The scroll bar beside the SAT chart, as high as the panels; the chart windows'
    // status bars along their bottom edges.
    void barSizes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("Form2 ScrollBar1") << "Form2" << "ScrollBar1" << 17 << 0;
        QTest::newRow("Form2 StatusBar1") << "Form2" << "StatusBar1" << 0 << 19;
        QTest::newRow("Form4 StatusBar1") << "Form4" << "StatusBar1" << 0 << 19;
    }

    void barSizes()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, height);
        ThreeWindows w;
        QWidget *form = w.window(window);
        const QWidget *bar = child<QWidget>(form, qPrintable(name));
        if (width > 0) {
            QCOMPARE(bar->width(), width);
            QCOMPARE(bar->height(), child<QFrame>(form, "Panel2")->height());
        } else {
            QCOMPARE(bar->height(), height);
            QCOMPARE(bar->geometry(), QRect(0, form->height() - height, form->width(), height));
        }
    }

    // The SAT chart is framed by a black frame two pixels wide, the TV chart by one a
    // pixel wide with a white ring inside it.
    void borderStyles_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("blackRings");
        QTest::addColumn<bool>("whiteInside");
        QTest::newRow("Spec-Memory, bs_BoldRect") << "Form2" << 2 << false;
        QTest::newRow("TV, bs_BlackRect") << "Form4" << 1 << true;
    }

    void borderStyles()
    {
        QFETCH(QString, window);
        QFETCH(int, blackRings);
        QFETCH(bool, whiteInside);
        ThreeWindows w;
        chart::Tsp_XYPlot *plot = w.chart(window);
        // Grey where nothing is drawn, so that white shows as drawn.
        QImage image(plot->size(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        plot->paint(painter, image.rect());
        painter.end();
        for (int ring = 0; ring < blackRings; ++ring)
            QVERIFY2(ringIs(image, ring, Qt::black), qPrintable(QString::number(ring)));
        QVERIFY(!ringIs(image, blackRings, Qt::black));
        if (whiteInside)
            QVERIFY(ringIs(image, blackRings, Qt::white));
    }

    // The axes' ranges before a trace has points.
    void axisStartRanges_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("Spec-Memory left, frequency") << "Form2" << "left" << 0.8 << 9.2;
        QTest::newRow("Spec-Memory bottom, level") << "Form2" << "bottom" << 30.0 << 90.0;
        QTest::newRow("Spec-Memory right") << "Form2" << "right" << 0.0 << 10.0;
        QTest::newRow("Spec-Memory top") << "Form2" << "top" << 0.0 << 10.0;
        QTest::newRow("TV left, level") << "Form4" << "left" << 10.0 << 130.0;
        QTest::newRow("TV bottom, frequency") << "Form4" << "bottom" << -0.225 << 9.225;
        QTest::newRow("TV right") << "Form4" << "right" << 0.0 << 10.0;
        QTest::newRow("TV top") << "Form4" << "top" << 0.0 << 10.0;
    }

    void axisStartRanges()
    {
        QFETCH(QString, window);
        QFETCH(QString, axis);
        QFETCH(double, min);
        QFETCH(double, max);
        ThreeWindows w;
        const chart::Tsp_Axis *a = axisNamed(w.chart(window), axis);
        QCOMPARE(a->fMin(), min);
        QCOMPARE(a->fMax(), max);
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
