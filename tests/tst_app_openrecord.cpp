/*
 * Tests that saved record files show in the chart windows what a live read of the same position
 * shows, and that opening them leaves the main window and the instrument's line as they were.
 * Helpers write record files into a temporary folder and turn each window into a list of strings,
 * so a test can take a snapshot, open files, and compare. Most tests run on windows without an
 * instrument, with recorded message boxes and scripted file dialogs; the live comparison and the
 * test of an instrument in use need the rig, and the start-up test runs the whole program.
 */
#include "app/program.h"
#include "files/csv.h"
#include "files/names.h"
#include "files/recordfile.h"
#include "sim/memory.h"
#include "support/apptest.h"
#include "support/documenttime.h"
#include "support/offline.h"
#include "support/systemreasons.h"
#include "windows/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

// Needed for Mode to serve as a column type in the test tables, through addColumn and QFETCH.
Q_DECLARE_METATYPE(protocol::Mode)

namespace {

using protocol::Mode;

// Both the good files and most of the bad ones carry these bytes, so a refused file usually
// differs from a good one only in its first line or its length.
QByteArray response(Mode mode, int position)
{
    return mode == Mode::Sat ? sim::defaultSatMemory().record(position) : sim::defaultTvMemory().record(position);
}

// Uses the program's own writer, so the first line and the layout are what the program saves. The
// number in the name is not padded: SAT position 5 gives SAT-5.qcrec. A second call with the same
// folder, mode and position names the same path. Failure ends the test run, since a function that
// returns a value cannot use QVERIFY.
QString recordFile(const QTemporaryDir &dir, Mode mode, int position)
{
    QString path = dir.filePath(QStringLiteral("%1-%2.qcrec").arg(mode == Mode::Sat ? "SAT" : "TV").arg(position));
    if (const std::optional<QString> error
        = files::writeRecordFile(path, mode, position, response(mode, position), QDateTime::currentDateTime()))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(*error));
    return path;
}

// Puts down the bytes unchecked, for first lines and contents that a test makes up itself. The
// file is closed when the function returns, so the caller can open the path at once.
QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Writes the points in order as "x y" pairs joined by commas, so two equal strings mean the same
// number of points as well as the same values.
QString trace(const chart::Tsp_XYLine &line)
{
    QStringList points;
    for (int i = 0; i < line.Count(); ++i)
        points << QStringLiteral("%1 %2").arg(line.GetX(i)).arg(line.GetY(i));
    return points.join(',');
}

// Everything a record puts on the SAT window.
QStringList satWindow(const windows::TForm2 &w)
{
    // The order matters: tests read entry 0 as the visibility and entry 1 as the caption, and
    // startWithFiles takes just these two with mid(0, 2). Add new entries behind them.
    QStringList state{w.isVisible() ? "shown" : "hidden",
                      child<chart::Tsp_XYPlot>(&w, "sp_XYPlotSpec")->TopAxis()->Caption()};
    for (const char *name : {"Label4", "Label5", "Label6", "Label8", "Label9"})
        state << child<QLabel>(&w, name)->text();
    const QScrollBar *scroll = child<QScrollBar>(&w, "ScrollBar1");
    state << QStringLiteral("scroll %1 of %2").arg(scroll->value()).arg(scroll->maximum())
          << QStringLiteral("marker %1").arg(child<chart::Tsp_LineMarker>(&w, "sp_LineMarker1")->Position())
          << trace(*child<chart::Tsp_XYLine>(&w, "sp_XYLine1"));
    return state;
}

QStringList tvWindow(const windows::TForm4 &w)
{
    // Keeps the visibility and caption at entries 0 and 1, as satWindow does, though the caption
    // here sits on the bottom axis.
    return {w.isVisible() ? "shown" : "hidden", child<chart::Tsp_XYPlot>(&w, "sp_XYPlotSpec1")->BottomAxis()->Caption(),
            trace(*child<chart::Tsp_XYLine>(&w, "sp_XYLine1"))};
}

// What the main window and its session show.
QStringList mainWindow(windows::TForm1 &f)
{
    QStringList entries;
    for (int i = 0; i < child<QComboBox>(&f, "ComboBox1")->count(); ++i)
        entries << child<QComboBox>(&f, "ComboBox1")->itemText(i);
    // Entry 1, the positions joined by spaces, is read by index in leavesTheInstrumentAlone. The
    // mode is optional and is tested before its value is taken.
    return {f.status(),
            entries.join(' '),
            QString::number(child<QComboBox>(&f, "ComboBox1")->currentIndex()),
            f.instrument().mode() ? QString::number(int(*f.instrument().mode())) : QStringLiteral("no mode"),
            f.instrument().listLoaded() ? "listed" : "not listed",
            f.isEnabled() ? "enabled" : "disabled",
            f.instrument().portOpen() ? "port open" : "port closed"};
}

struct Offline : OfflineWindows
{
    // Ctrl+O in the main window, answered with the given file.
    void pressCtrlO(const QString &answer)
    {
        // The answer has to be in place before the key press, because the dialog is asked while
        // the key is handled.
        dialogs.openPath = answer;
        // Opening a record brings its chart window to the front, so the main window must be made
        // active again for its shortcut to get the key. A QVERIFY that fails here leaves only this
        // helper; the calling test still goes on.
        form1.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form1));
        QTest::keyClick(&form1, Qt::Key_O, Qt::ControlModifier);
    }
};

}

// Saved records shown again without the instrument.
class TestAppOpenRecord : public QObject
{
    Q_OBJECT

private slots:
    // Expected texts such as "No such file or directory" are compared word for word, so they must
    // not follow the language of the machine.
    void initTestCase() { systemReasonsInEnglish(); }
    void showsWhatALiveReadShows_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::newRow("SAT 05") << Mode::Sat << 5 << "Memory:05            HOTBIRD H            LNB:13V, 22KHz";
        QTest::newRow("SAT 33, offset below zero")
            << Mode::Sat << 33 << "Memory:33            C-BAND            LNB:18V";
        QTest::newRow("TV 03") << Mode::Tv << 3 << "Memory: 3  Atten: 10dB  SPAN:   8MHz  VBW: 10KHz  RBW: 1MHz  ";
    }

    void showsWhatALiveReadShows()
    {
        QFETCH(Mode, mode);
        QFETCH(int, position);
        QFETCH(QString, caption);
        const bool sat = mode == Mode::Sat;
        QStringList live;
        {
            // The block ends the rig, with its windows, before the offline windows are made; only
            // the strings in `live` outlast it.
            AppRig rig;
            sat ? rig.chooseSat() : rig.chooseTv();
            // The list names positions with two digits, so 5 is picked as "05".
            AppRig::pick(*rig.form1, QStringLiteral("%1").arg(position, 2, 10, QChar('0')));
            live = sat ? satWindow(*rig.form2) : tvWindow(*rig.form4);
        }
        // Checks the live side against a fixed text first, so that the later comparison cannot
        // pass on two windows that are equally empty.
        QCOMPARE(live.value(1), caption);

        QTemporaryDir dir;
        Offline o;
        QCOMPARE(o.form1.status(), QString("No comport available..."));
        const QStringList mainBefore = mainWindow(o.form1);
        o.form1.openRecordFiles({recordFile(dir, mode, position)});
        QCOMPARE(sat ? satWindow(o.form2) : tvWindow(o.form4), live);
        QWidget *shown = sat ? static_cast<QWidget *>(&o.form2) : &o.form4;
        // The window system activates a window in its own time, so this polls instead of comparing
        // once.
        QTRY_COMPARE(QApplication::activeWindow(), shown);
        QVERIFY(!(sat ? static_cast<QWidget *>(&o.form4) : &o.form2)->isVisible());
        QCOMPARE(mainWindow(o.form1), mainBefore);
        QVERIFY(o.boxes.texts.isEmpty());
    }

    // The time of download that the CSV names comes from the file where it
    // keeps one, so a copy of the file does not change it.
    void keepsItsDownloadTime_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<QDateTime>("downloaded");
        // 11:30 at an offset of +01:00 is 10:30 UTC.
        QTest::newRow("version 2") << QByteArray("QuorvanColor record 2 SAT 05 2026-12-24T11:30:00+01:00\n")
                                   << QDateTime(QDate(2026, 12, 24), QTime(10, 30), QTimeZone::utc());
        // This first line holds no time, so the expected value is the modification time that the
        // test gives the file.
        QTest::newRow("version 1, the file's time") << QByteArray("QuorvanColor record 1 SAT 05\n")
                                                    << QDateTime(QDate(2020, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    }

    void keepsItsDownloadTime()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(QDateTime, downloaded);
        QTemporaryDir dir;
        const QString path = writeBytes(dir, "copied.qcrec", firstLine + response(Mode::Sat, 5));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Set for both rows and only after the contents are written, as writing would move it
        // again. For version 2 it differs from the time in the first line, which shows that the
        // first line wins.
        QVERIFY(file.setFileTime(QDateTime(QDate(2020, 3, 4), QTime(5, 6, 7), QTimeZone::utc()),
                                 QFileDevice::FileModificationTime));
        file.close();
        Offline o;
        o.form1.openRecordFiles({path});
        QVERIFY(o.boxes.texts.isEmpty());
        o.dialogs.savePath = dir.filePath("exported.csv");
        QVERIFY(QTest::qWaitForWindowActive(&o.form2));
        QTest::keyClick(&o.form2, Qt::Key_E, Qt::ControlModifier);
        QFile csv(o.dialogs.savePath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
        lines = lines.filter("# downloaded: ");
        QCOMPARE(lines.size(), 1);
        // The file's own time, in local time with the offset there, whatever offset the file wrote it with.
        QCOMPARE(lines[0], "# downloaded: " + documentTime(downloaded));
    }

    // With the instrument listing SAT positions, records of both modes open
    // without a byte on the line, and the list goes on working.
    void leavesTheInstrumentAlone()
    {
        QTemporaryDir dir;
        AppRig rig;
        rig.chooseSat();
        windows::TForm1 &f = *rig.form1;
        const QStringList before = mainWindow(f);
        QCOMPARE(before.value(1), QString("00 01 02 05 07 12 33 98"));
        // Drops what choosing SAT sent, so that whatever is logged from here on comes from opening
        // the files.
        rig.instrument->clearLogs();
        f.openRecordFiles({recordFile(dir, Mode::Tv, 3), recordFile(dir, Mode::Sat, 12)});
        // Gives bytes sent late the time to arrive; without the wait an empty log would prove
        // little.
        QTest::qWait(100);
        QCOMPARE(rig.instrument->received(), QByteArray());
        QCOMPARE(mainWindow(f), before);
        QVERIFY(f.saveAllAction()->isEnabled());
        QCOMPARE(tvWindow(*rig.form4).value(0), QString("shown"));
        QVERIFY(satWindow(*rig.form2).value(1).startsWith("Memory:12 "));
        QVERIFY(rig.boxes.texts.isEmpty());

        // A position picked afterwards sends its one command and shows its record, so the list
        // still drives the instrument.
        AppRig::pick(f, "07");
        QCOMPARE(rig.instrument->received(), QByteArray("MS07\r"));
        QVERIFY(satWindow(*rig.form2).value(1).startsWith("Memory:07 "));
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray sat = response(Mode::Sat, 5);
        const QByteArray satLine = "QuorvanColor record 1 SAT 05\n";
        QTest::newRow("not a record file") << "PNG image\n" + sat << "not a record file";
        QTest::newRow("another version") << "QuorvanColor record 9 SAT 05 2026-12-24T11:30:00Z\n" + sat
                                         << "version 9 is not supported";
        QTest::newRow("another mode word") << "QuorvanColor record 1 DAB 05\n" + sat << "unknown mode \"DAB\"";
        // The 1,045,000 characters leave 3,576 bytes of the 1 MB for the rest of the line and the
        // record, so the mode word is refused and not the size. The box quotes its first 32
        // characters.
        QTest::newRow("a mode of nearly 1 MB")
            << "QuorvanColor record 2 " + QByteArray(1045000, 'X') + " 05 2026-12-24T11:30:00Z\n" + sat
            << "unknown mode \"" + QString(32, u'X') + "...\"";
        QTest::newRow("truncated") << satLine + sat.left(2000) << "the record is truncated";
        // Long enough not to count as truncated, so it is the decoding that refuses it.
        QTest::newRow("garbage") << satLine + QByteArray(2919, '#') << "the record does not decode";
        // A good record padded to 1 MB and a byte: only the size refuses it.
        QByteArray large = satLine + sat;
        // Fills up to 1,048,577 bytes, one more than 1 MB.
        large += QByteArray(1024 * 1024 + 1 - large.size(), ' ');
        QTest::newRow("larger than 1 MB") << large << "larger than 1 MB";
    }

    // Through the call and through Ctrl+O, each bad file gives its box and
    // leaves both chart windows with the records they showed.
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        Offline o;
        // The windows start with positions 2 and 4, while the bad files are built from SAT 05, so
        // a record shown in part before the refusal would change the snapshot.
        o.form1.openRecordFiles({recordFile(dir, Mode::Sat, 2), recordFile(dir, Mode::Tv, 4)});
        const QStringList sat = satWindow(o.form2);
        const QStringList tv = tvWindow(o.form4);
        const QStringList main = mainWindow(o.form1);
        QVERIFY(o.boxes.texts.isEmpty());

        const QString path = writeBytes(dir, QStringLiteral("bad.qcrec"), bytes);
        const QString box = "Cannot open " + path + ": " + reason;
        o.form1.openRecordFiles({path});
        QCOMPARE(o.boxes.texts, QStringList{box});
        o.pressCtrlO(path);
        // Only Ctrl+O asks for a file; the direct call before it went without a dialog.
        QCOMPARE(o.dialogs.asked.size(), 1);
        QCOMPARE(o.boxes.texts, (QStringList{box, box}));
        QCOMPARE(satWindow(o.form2), sat);
        QCOMPARE(tvWindow(o.form4), tv);
        QCOMPARE(mainWindow(o.form1), main);
    }

    // The program's own box for a field of nearly 1 MB comes up at once, quoting a few characters.
    void hugeFieldGivesAShortBoxAtOnce()
    {
        QTemporaryDir dir;
        const QString path
            = writeBytes(dir, QStringLiteral("huge.qcrec"),
                         "QuorvanColor record 2 SAT 05 " + QByteArray(1045000, 'X') + "\n" + response(Mode::Sat, 5));
        // Started before the file is read, so the limit covers reading, wording the reason and
        // showing the box.
        QElapsedTimer clock;
        clock.start();
        const files::RecordFileResult result = files::readRecordFile(path);
        const QString *reason = std::get_if<QString>(&result);
        QVERIFY(reason);
        const QString text = files::cannotOpenText(path, *reason);
        QCOMPARE(text, "Cannot open " + path + ": bad time of download \"" + QString(32, u'X') + "...\"");
        QString shown;
        // Queued beforehand because message() does not return until the box is closed; the timer
        // fires in the box's own event loop. If no box is up, `shown` stays empty and the
        // comparison fails.
        QTimer::singleShot(0, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        windows::MessageBoxes().message(text);
        QCOMPARE(shown, text);
        // A box of the whole field took 8 s and more.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    // The dialog offers record files first, starts where the last record was
    // found, and a cancel opens nothing.
    void openThroughTheDialog()
    {
        QTemporaryDir dir;
        QTemporaryDir otherDir;
        Offline o;
        const QString sat = recordFile(dir, Mode::Sat, 7);
        o.pressCtrlO(sat);
        QCOMPARE(satWindow(o.form2).value(0), QString("shown"));
        QVERIFY(satWindow(o.form2).value(1).startsWith("Memory:07 "));
        const QStringList shown = satWindow(o.form2);
        // An empty answer stands for a cancel. The next dialog still starts in the folder of the
        // first record, so a cancel does not forget it.
        o.pressCtrlO(QString());
        o.pressCtrlO(recordFile(otherDir, Mode::Tv, 61));
        // The third dialog also starts in the first folder, because the file from the other folder
        // is only its answer.
        QCOMPARE(o.dialogs.asked,
                 (QStringList{"Open Saved Record |  | Saved records (*.qcrec);;All files (*)",
                              "Open Saved Record | " + dir.path() + " | Saved records (*.qcrec);;All files (*)",
                              "Open Saved Record | " + dir.path() + " | Saved records (*.qcrec);;All files (*)"}));
        QCOMPARE(satWindow(o.form2), shown);
        QVERIFY(tvWindow(o.form4).value(1).startsWith("Memory: 61 "));
        QVERIFY(o.boxes.texts.isEmpty());
    }

    // A real right click on the client area opens the menu with its commands.
    void contextMenu()
    {
        Offline o;
        QStringList entries;
        // Must be queued before the click: the entries are compared as soon as the click returns,
        // so the menu has to be read and closed by then.
        QTimer::singleShot(0, &o.form1, [&entries] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (const QAction *action : menu->actions())
                entries << action->text() + " " + action->shortcut().toString();
            menu->close();
        });
        const QPoint at = child<QFrame>(&o.form1, "Panel1")->mapTo(&o.form1, QPoint(100, 110));
        // Clicks on the window handle and not on the widget, so that Qt itself finds the widget
        // under the point and makes the context menu event from the right click.
        QTest::mouseClick(o.form1.windowHandle(), Qt::RightButton, {}, at);
        // The second entry ends in a space because its action has no shortcut.
        QCOMPARE(entries,
                 (QStringList{"Save All Positions... Ctrl+Shift+S", "Save All Positions With Reference... ",
                              "Open Saved Record... Ctrl+O", "Open Archive... Ctrl+Shift+O"}));
        QVERIFY(o.dialogs.asked.isEmpty());
    }

    // Files named at start-up open once the windows exist, after the first
    // search, in their order, with no instrument anywhere.
    void startWithFiles()
    {
        QTemporaryDir dir;
        BoxRecorder boxes;
        QStringList atEachBox;
        // Runs at each message box and notes what the main and SAT windows show at that moment,
        // which is how the test sees the order of start-up steps.
        boxes.onMessage = [&atEachBox](const QString &) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *form1 = qobject_cast<windows::TForm1 *>(w))
                    atEachBox << form1->status();
                else if (auto *form2 = qobject_cast<windows::TForm2 *>(w))
                    atEachBox << satWindow(*form2).mid(0, 2).join(' ');
            }
        };
        ProgramParts parts;
        // No number gets a device name, so the search ends without an instrument.
        parts.ports = [](int) { return QString(); };
        parts.messages = &boxes;
        const QString missing = dir.filePath(QStringLiteral("missing.qcrec"));
        // The missing file stands between two good ones: at its box the first record must be on
        // show already, and the last must still open after it.
        parts.recordFiles = {recordFile(dir, Mode::Sat, 0), missing, recordFile(dir, Mode::Tv, 10)};
        QStringList sat;
        QStringList tv;
        runProgram(*qApp, parts, [&](windows::TForm1 &f1, windows::TForm2 &f2, windows::TForm4 &f4) {
            // Copied out here, as the comparisons come after runProgram has returned.
            sat = satWindow(f2).mid(0, 2);
            tv = tvWindow(f4).mid(0, 2);
            // Closes the main window from the event loop, after this callback has returned, which
            // lets runProgram end.
            QTimer::singleShot(0, &f1, [&f1] { f1.close(); });
        });
        QCOMPARE(boxes.texts, QStringList{"Cannot open " + missing + ": No such file or directory"});
        // Qt promises no order for topLevelWidgets, so the notes are sorted; "No comport" comes
        // before "shown" since capitals sort first.
        atEachBox.sort();
        QCOMPARE(atEachBox,
                 (QStringList{"No comport available...", "shown Memory:00            ASTRA 19E            LNB:13V"}));
        QCOMPARE(sat, (QStringList{"shown", "Memory:00            ASTRA 19E            LNB:13V"}));
        QCOMPARE(tv, (QStringList{"shown", "Memory: 10  Atten: 20dB  SPAN:   8MHz  VBW: 100Hz  RBW: 1MHz  "}));
    }
};

// Makes a full QApplication, which the widgets need and which startWithFiles passes to runProgram
// as qApp.
QTEST_MAIN(TestAppOpenRecord)
#include "tst_app_openrecord.moc"
