// The windows on a small screen and at twice the scale: where the windows' design
// puts them is kept, moved just enough that each lies on the screen, and a window
// larger than the screen is made to fit it. CTest runs this test once per screen
// (QC_SCREEN names it, the offscreen platform's configuration file makes it).
#include "support/archivefixture.h"
#include "support/offline.h"
#include "windows/archivewindow.h"
#include "windows/outersize.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestScreens : public QObject
{
    Q_OBJECT

    static QString screen() { return qEnvironmentVariable("QC_SCREEN"); }

    static QWidget *shown(QWidget *w)
    {
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qFatal("%s not shown", qPrintable(w->windowTitle()));
        return w;
    }

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // The limits set below are kept here, not in the tests' shared settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }

    void onScreen_data()
    {
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1024, 600);
        QTest::newRow("fits: kept") << QRect(235, 85, 632, 463) << screen << QRect(235, 85, 632, 463);
        QTest::newRow("off the bottom: moved up") << QRect(235, 285, 632, 463) << screen << QRect(235, 137, 632, 463);
        QTest::newRow("off the right: moved left") << QRect(500, 0, 632, 463) << screen << QRect(392, 0, 632, 463);
        QTest::newRow("off the top left: moved in") << QRect(-20, -5, 100, 100) << screen << QRect(0, 0, 100, 100);
        QTest::newRow("taller than the screen: fitted") << QRect(0, 0, 1000, 640) << screen << QRect(0, 0, 1000, 600);
        QTest::newRow("above a panel") << QRect(10, 0, 1000, 600) << QRect(0, 0, 1024, 560) << QRect(10, 0, 1000, 560);
        QTest::newRow("a second screen's work area")
            << QRect(1100, 900, 632, 463) << QRect(1024, 24, 800, 576) << QRect(1100, 137, 632, 463);
    }

    void onScreen()
    {
        QFETCH(QRect, outer);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(windows::onScreen(outer, available), placed);
    }

    void windowsOnTheScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<QRect>("tv");
        QTest::addColumn<QSize>("specMemory");
        QTest::addColumn<QSize>("archive");
        // 1280 × 1024 at twice the scale is 640 × 512: "TV" moves in from 235,285.
        QTest::newRow("twice the scale") << "scaled" << QSize(640, 512) << QRect(8, 49, 632, 463) << QSize(610, 500)
                                         << QSize(640, 512);
        QTest::newRow("1024 x 600") << "small" << QSize(1024, 600) << QRect(235, 137, 632, 463) << QSize(610, 500)
                                    << QSize(1000, 600);
        // 1024 × 600 at twice the scale is 512 × 300: every window is made to fit it.
        QTest::newRow("1024 x 600 at twice the scale")
            << "smallscaled" << QSize(512, 300) << QRect(0, 0, 512, 300) << QSize(512, 300) << QSize(512, 300);
    }

    void windowsOnTheScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, logical);
        QFETCH(QRect, tv);
        QFETCH(QSize, specMemory);
        QFETCH(QSize, archive);
        if (screen != TestScreens::screen())
            QSKIP("another screen's run");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(available.size(), logical);

        OfflineWindows w;
        shown(&w.form2);
        shown(&w.form4);
        QCOMPARE(w.form4.frameGeometry(), tv);
        QCOMPARE(w.form2.frameGeometry().size(), specMemory);
        // The TV chart keeps its size: where the window is smaller, the chart's far corner,
        // where its caption ends, can still be brought into view.
        const QWidget *tvChart = w.form4.findChild<QWidget *>(QStringLiteral("sp_XYPlotSpec1"));
        for (QWidget *up = tvChart->parentWidget(); up != &w.form4; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up)) {
                scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            }
        }
        const QPoint corner = tvChart->mapTo(&w.form4, tvChart->rect().bottomRight());
        QVERIFY2(w.form4.centralWidget()->geometry().contains(corner),
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));

        // Limits make the Archive window's summary line its longest.
        w.form2.setLimits(protocol::Limits{70.0, 90.0});
        QTemporaryDir dir;
        writeArchive(dir.path(), protocol::Mode::Sat, fixturePositions({1, 2}));
        windows::ArchiveWindow *opened
            = windows::ArchiveWindow::open(dir.path(), &w.form1, {w.dialogs, w.boxes, w.form2, w.form4});
        QVERIFY(opened);
        QVERIFY(QTest::qWaitForWindowExposed(opened));
        QCOMPARE(opened->frameGeometry().size(), archive);
        for (QWidget *window : {static_cast<QWidget *>(&w.form1), static_cast<QWidget *>(&w.form2),
                                static_cast<QWidget *>(&w.form4), static_cast<QWidget *>(opened)}) {
            shown(window);
            QVERIFY2(available.contains(window->frameGeometry()), qPrintable(window->windowTitle()));
        }
        // The summary shows whole, on as many lines as it takes.
        QLabel *summary = opened->summary();
        QVERIFY(summary->text().endsWith(
            QStringLiteral("; judged against minimum 70.0 dB\u00b5V, maximum 90.0 dB\u00b5V")));
        QVERIFY2(summary->height() >= summary->heightForWidth(summary->width())
                     && summary->width() >= summary->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(summary->width()).arg(summary->height())));
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
