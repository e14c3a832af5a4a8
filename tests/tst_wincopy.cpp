#include "chart/xyplot.h"
#include "protocol/views.h"
#include "sim/memory.h"
#include "support/boxrecorder.h"
#include "support/child.h"
#include "support/picturecompare.h"
#include "support/scripteddialogs.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The Windows program's Copy, under Wine: the SAT and the TV window put their
// chart on the clipboard, and another program (tests/win32/emf_player) finds
// there the metafile and what Windows derives from it, and plays it back.
class TestWinCopy : public QObject
{
    Q_OBJECT

private slots:
    void copyIsTheChartsMetafile_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<bool>("gesture");
        QTest::newRow("SAT window, Copy") << true << false;
        QTest::newRow("SAT window, double click") << true << true;
        QTest::newRow("TV window, Copy") << false << false;
        QTest::newRow("TV window, click") << false << true;
    }

    void copyIsTheChartsMetafile()
    {
        QFETCH(bool, sat);
        QFETCH(bool, gesture);
        BoxRecorder boxes;
        ScriptedDialogs dialogs;
        std::unique_ptr<QMainWindow> form;
        const QDateTime time(QDate(2026, 12, 24), QTime(11, 30));
        if (sat) {
            auto form2 = std::make_unique<windows::TForm2>(boxes, dialogs);
            form2->showRecord(*protocol::satView(5, sim::defaultSatMemory().record(5), time));
            form = std::move(form2);
        } else {
            auto form4 = std::make_unique<windows::TForm4>(boxes, dialogs);
            form4->showRecord(*protocol::tvView(3, sim::defaultTvMemory().record(3), time));
            form = std::move(form4);
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *chart = child<chart::Tsp_XYPlot>(form.get(), sat ? "sp_XYPlotSpec" : "sp_XYPlotSpec1");
        // What the clipboard held before goes, in all its formats.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier contents"));

        if (!gesture) {
            child<QAction>(form.get(), "Copy1")->trigger();
        } else if (sat) {
            QTest::mouseDClick(chart, Qt::LeftButton, {}, chart->rect().center());
            QTest::mouseRelease(chart, Qt::LeftButton, {}, chart->rect().center());
        } else {
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->rect().center());
        }
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Graph is copied to clipboard...")});

        QTemporaryDir files;
        QVERIFY(files.isValid());
        const QString bmp = files.filePath(QStringLiteral("played.bmp"));
        QProcess player;
        // Magenta where the player draws nothing: the chart draws no magenta itself.
        player.start(QStringLiteral(QC_EMF_PLAYER),
                     {QStringLiteral("clipboard"), QString::number(chart->width()), QString::number(chart->height()),
                      QDir::toNativeSeparators(bmp), QStringLiteral("ff00ff")});
        // The event loop runs meanwhile, as the program's does: each clipboard call of
        // the player asks the clipboard's owner, the chart's window, whether the X
        // selection changed (Wine's X11 driver) and waits up to 5 s for its answer.
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 60000);
        QCOMPARE(player.exitCode(), 0);
        // The metafile (14) and the metafile picture (3) Windows derives from it, nothing else.
        QCOMPARE(player.readAllStandardOutput().trimmed(), QByteArray("formats: 14 3"));

        // Played, it is the chart on the screen: every pixel drawn, and in the field
        // (trace, marker and grid; no text) each pixel of like colour within a pixel in
        // the other picture, but for the few that tst_win32emf finds where the metafile's
        // lines run between whole pixels. The chart of another record leaves thousands.
        const QImage played = QImage(bmp).convertToFormat(QImage::Format_RGB32);
        const QImage screen = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(played.size(), chart->size());
        QCOMPARE(countColour(played, played.rect(), QColor(0xff00ff)), 0);
        const QRect field = chart->fieldRect();
        const int missing = unmatched(screen, played, field), extra = unmatched(played, screen, field);
        QVERIFY2(missing <= 60 && extra <= 60,
                 qPrintable(QStringLiteral("%1 and %2 pixels unmatched").arg(missing).arg(extra)));
        QVERIFY(countColour(played, field, Qt::black) > field.width() / 2);
    }
};

QTEST_MAIN(TestWinCopy)
#include "tst_wincopy.moc"
