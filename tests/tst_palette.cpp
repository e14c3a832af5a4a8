// The windows under a dark palette, read from their pixels: where the windows fix
// a colour, the text on it keeps its own; elsewhere both follow the palette.
#include "support/threewindows.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

namespace {

// A dark palette as a desktop's dark theme gives it.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xf0, 0xf0, 0xf0);
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::ToolTipBase})
        dark.setColor(role, window);
    dark.setColor(QPalette::Base, base);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText})
        dark.setColor(role, text);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x7f, 0x7f, 0x7f));
    return dark;
}

int luma(QRgb pixel)
{
    return qGray(pixel);
}

// The colour most of the area shows, and the pixel that differs most from it:
// the ground and the strongest stroke of the text on it.
struct Reading
{
    QRgb ground = 0;
    QRgb ink = 0;
};

Reading read(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    Reading reading;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            reading.ground = it.key();
        }
    }
    int farthest = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int distance = std::abs(luma(it.key()) - luma(reading.ground));
        if (distance > farthest) {
            farthest = distance;
            reading.ink = it.key();
        }
    }
    return reading;
}

}

class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }

    void textOnItsGround_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<bool>("darkInk");
        // The main window's panels are silver whatever the palette; their text stays dark.
        const QString silver = QColor(0xc0, 0xc0, 0xc0).name();
        QTest::newRow("Instrumentmode:") << "Form1" << "Label1" << silver << true;
        QTest::newRow("Select a memoryposition to view.") << "Form1" << "Label5" << silver << true;
        QTest::newRow("the status line") << "Form1" << "Panel3" << silver << true;
        QTest::newRow("SAT") << "Form1" << "RadioButton1" << silver << true;
        QTest::newRow("TV") << "Form1" << "RadioButton2" << silver << true;
        // The list's field on silver keeps the palette's ground and text.
        QTest::newRow("the memory list") << "Form1" << "ComboBox1" << QColor(0x2a, 0x2a, 0x2a).name() << false;
        // The chart windows take the palette's colours, text and ground alike.
        QTest::newRow("a SAT readout") << "Form2" << "Label1" << QColor(0x35, 0x35, 0x35).name() << false;
        QTest::newRow("the SAT status bar") << "Form2" << "StatusBar1" << QColor(0x2a, 0x2a, 0x2a).name() << false;
        QTest::newRow("the TV status bar") << "Form4" << "StatusBar1" << QColor(0x35, 0x35, 0x35).name() << false;
    }

    void textOnItsGround()
    {
        QFETCH(QString, window);
        QFETCH(QString, widget);
        QFETCH(QString, ground);
        QFETCH(bool, darkInk);
        ThreeWindows w;
        QWidget *top = w.window(window);
        if (window == QLatin1String("Form1"))
            child<QLabel>(top, "Panel3")->setText(QStringLiteral("Select instrumentmode."));
        else
            static_cast<QMainWindow *>(top)->statusBar()->showMessage(QStringLiteral("Memory 05 read"));
        QWidget *part = top->findChild<QWidget *>(widget);
        QVERIFY(part);
        if (auto *list = qobject_cast<QComboBox *>(part)) {
            list->setEnabled(true);
            list->addItem(QStringLiteral("05"));
            list->setCurrentIndex(0);
        }
        const QImage image = top->grab().toImage();
        QRect area(part->mapTo(top, QPoint(0, 0)), part->size());
        // A radio button's text only, right of its round indicator.
        if (qobject_cast<QRadioButton *>(part))
            area.setLeft(area.left() + part->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
                         + part->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
        const Reading reading = read(image, area.intersected(image.rect()));
        QCOMPARE(QColor(reading.ground).name(), ground);
        const int contrast = std::abs(luma(reading.ink) - luma(reading.ground));
        QVERIFY2(contrast >= 128, qPrintable(QStringLiteral("ink %1 on %2").arg(QColor(reading.ink).name(), ground)));
        QCOMPARE(luma(reading.ink) < luma(reading.ground), darkInk);
    }
};

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
