/*
 * Drives the program's forms through a test rig and checks what the user sees around the work: the
 * override cursor, the tooltips and the size of the progress box. The first two tests read the
 * application-wide cursor while a wait is running, from a timer or from the archive run's
 * callback, and again once it is over. Most tests build their own rig, so forms and recorded boxes
 * start afresh for each data row. The cursor and the tooltip are shared by the whole process, so
 * each must be back to nothing before the next row.
 */
#include "support/apptest.h"
#include "support/archiverun.h"
#include "windows/busycursor.h"
#include "windows/messagebox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

namespace {

// The shape of the cursor over every window, or -1 for none of the program's own.
int cursorShape()
{
    // Qt keeps override cursors on a stack; this reads the top one, and the pointer is null when
    // the stack is empty. Since Qt::ArrowCursor is 0, -1 cannot be mistaken for an arrow set on
    // purpose.
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

}

// The habits of a desktop program: the cursor while the meter is waited on,
// tooltips that say where the commands are, boxes that show their titles.
class TestAppDesktop : public QObject
{
    Q_OBJECT

private slots:
    // The action text steers the test: its first word picks the mode, a space means that a further
    // step follows the mode switch, and the ending picks the fault or the archive. "tv bad record"
    // thus switches to TV, sets the fault and then picks a record.
    void waitCursor_data()
    {
        QTest::addColumn<QString>("action");
        // The status lines seen under the wait cursor, and only those.
        QTest::addColumn<QStringList>("busy");
        QTest::newRow("SAT switch and directory") << "sat" << QStringList{"Changing mode...", "Reading SAT-mode..."};
        QTest::newRow("TV switch and directory") << "tv" << QStringList{"Changing mode...", "Reading TV-mode..."};
        QTest::newRow("SAT record") << "sat record" << QStringList{"Reading instrument..."};
        QTest::newRow("TV record") << "tv record" << QStringList{"Retrieving data from instrument"};
        QTest::newRow("SAT record that fails") << "sat bad record" << QStringList{"Reading instrument..."};
        QTest::newRow("TV record that fails") << "tv bad record" << QStringList{"Retrieving data from instrument"};
        QTest::newRow("archive cancelled") << "sat archive" << QStringList{"Reading instrument..."};
    }

    void waitCursor()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, busy);
        sim::Config config = AppRig::shortSwitch();
        config.paced = true;
        AppRig rig(shortSwitchTimings(), config);
        windows::TForm1 &f = *rig.form1;
        const bool sat = action.startsWith(QLatin1String("sat"));
        QStringList seen;
        QList<int> shapes;
        // Keeps each cursor shape and each status line once, in the order first seen. A status
        // line counts only if the wait cursor is up at that moment, so one shown under the normal
        // cursor is missing from the list.
        const auto sample = [&] {
            const int shape = cursorShape();
            if (!shapes.contains(shape))
                shapes << shape;
            if (shape == Qt::WaitCursor && !seen.contains(f.status()))
                seen << f.status();
        };
        // The timer fires only while events are processed, so samples come from inside the running
        // action. It is declared after everything the lambda refers to, so a failed check that
        // returns early destroys it before the rig and the lists.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, sample);
        // Without a space the switch itself is under test, so polling starts before it. Otherwise
        // the switch is finished first, and its status lines stay out of the list.
        if (!action.contains(u' ')) {
            poll.start(5);
            sat ? rig.chooseSat() : rig.chooseTv();
        } else {
            sat ? rig.chooseSat() : rig.chooseTv();
            QCOMPARE(cursorShape(), -1);
            // The record picked below is the entry at index 1, so there must be at least two.
            QVERIFY(child<QComboBox>(&f, "ComboBox1")->count() > 1);
            // Set after the switch, so that the fault meets the record and not the directory
            // reading before it.
            if (action.endsWith(QLatin1String("bad record")))
                rig.setFaults([](sim::Faults &x) { x.malformedPointGroup = 5; });
            // The timer stays off here; the callback takes the samples instead. It can be called
            // with a null progress box, which is still a moment to sample.
            if (action.endsWith(QLatin1String("archive"))) {
                QTemporaryDir parent;
                rig.dialogs.folder = parent.path();
                bool cancelled = false;
                runArchive(f, [&](QProgressDialog *progress) {
                    sample();
                    // The flag keeps the click to a single one, even if the same label is seen
                    // again. Clicking at "Reading memory 01 (2 of 8)..." must lead to a box ending
                    // in "Cancelled before memory 01."
                    if (progress && !cancelled && progress->labelText() == "Reading memory 01 (2 of 8)...") {
                        cancelled = true;
                        QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
                    }
                });
                QVERIFY(cancelled);
                QCOMPARE(rig.boxes.texts.size(), 1);
                QVERIFY(rig.boxes.texts.last().endsWith("\r\nCancelled before memory 01."));
            } else {
                poll.start(5);
                AppRig::pick(f, child<QComboBox>(&f, "ComboBox1")->itemText(1));
            }
        }
        poll.stop();
        // Compares order as well as content, so an extra status line under the wait cursor fails
        // just as a lost one does.
        QCOMPARE(seen, busy);
        QVERIFY(shapes.contains(Qt::WaitCursor));
        QCOMPARE(cursorShape(), -1);
        // The two expected texts differ in more than the mode: the SAT one ends in a full stop and
        // the TV one does not. The archive's box was checked in its own branch.
        if (action.endsWith(QLatin1String("bad record")))
            QCOMPARE(rig.boxes.texts, QStringList{sat ? "ERROR Reading SAT-mode." : "ERROR Reading TV-mode"});
        else if (!action.endsWith(QLatin1String("archive")))
            QCOMPARE(rig.boxes.texts, QStringList());
    }

    // A box or a file dialog that comes up in the middle of a wait asks with
    // the arrow, and the wait cursor is back after it.
    void askingInTheMiddleOfAWait_data()
    {
        QTest::addColumn<bool>("box");
        QTest::newRow("message box") << true;
        QTest::newRow("file dialog") << false;
    }

    void askingInTheMiddleOfAWait()
    {
        QFETCH(bool, box);
        int whileAsked = 0;
        QTimer answer;
        // The box and the file dialog block their caller in an event loop of their own, so the
        // answer has to come from this timer. It tries again every 10 ms until the active modal
        // widget is of the expected kind.
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || (box ? !qobject_cast<QMessageBox *>(modal) : !qobject_cast<QFileDialog *>(modal)))
                return;
            // Stopped before the answer is given, so one dialog is not answered twice. The cursor
            // is read while the dialog is still open.
            answer.stop();
            whileAsked = cursorShape();
            if (box)
                static_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
            else
                static_cast<QDialog *>(modal)->reject();
        });
        int after = 0;
        windows::whileBusy([&] {
            answer.start(10);
            if (box)
                windows::MessageBoxes().message(QStringLiteral("ERROR Reading SAT-mode."));
            else
                windows::QtFileDialogs().openFileName(nullptr, QStringLiteral("Open Saved Record"), QString(),
                                                      QStringLiteral("All files (*)"));
            // Read inside the wait but after the dialog has closed, so it shows whether the wait
            // cursor came back. The last check below is made outside the wait, where no override
            // may be left.
            after = cursorShape();
        });
        QCOMPARE(whileAsked, int(Qt::ArrowCursor));
        QCOMPARE(after, int(Qt::WaitCursor));
        QCOMPARE(cursorShape(), -1);
    }

    // Hovering the main window's client area or a chart names what its right click offers.
    void toolTipsNameTheContextMenus_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("tip");
        QTest::newRow("main window") << "Form1"
                                     << "Right-click for:\n"
                                        "Save All Positions... (Ctrl+Shift+S)\n"
                                        "Save All Positions With Reference...\n"
                                        "Open Saved Record... (Ctrl+O)\n"
                                        "Open Archive... (Ctrl+Shift+O)";
        // Both charts offer the same, and "Spec-Memory" one more command before the overlay's.
        const QString chartCommands = "Right-click for:\n"
                                      "Copy\n"
                                      "Save Picture As... (Ctrl+S)\n"
                                      "Export Data As CSV... (Ctrl+E)\n"
                                      "Export Data As Spreadsheet... (Ctrl+Shift+E)\n"
                                      "Set As Reference\n"
                                      "Load Reference...\n"
                                      "Clear Reference";
        // The shared text has no line break at its end, so each addition starts with one.
        QTest::newRow("Spec-Memory") << "Form2" << chartCommands + "\nMarker to Peak (Ctrl+M)\nAdd To Overlay (Ctrl+L)";
        QTest::newRow("TV") << "Form4" << chartCommands + "\nAdd To Overlay (Ctrl+L)";
    }

    void toolTipsNameTheContextMenus()
    {
        QFETCH(QString, window);
        QFETCH(QString, tip);
        AppRig rig;
        QWidget *shown = rig.form1.get();
        // Over a label of the client area, which has no tip of its own.
        QWidget *under = child<QLabel>(rig.form1.get(), "Label5");
        if (window == "Form2") {
            shown = rig.form2.get();
            under = child<QWidget>(rig.form2.get(), "sp_XYPlotSpec");
        } else if (window == "Form4") {
            shown = rig.form4.get();
            under = child<QWidget>(rig.form4.get(), "sp_XYPlotSpec1");
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QPoint at = under->rect().center();
        // The event is made by hand, so neither a real pointer nor the usual hover delay is
        // needed. Qt passes a tooltip event that a widget ignores on to its parent, which is how
        // hovering the label can reach the form.
        QHelpEvent hover(QEvent::ToolTip, at, under->mapToGlobal(at));
        QApplication::sendEvent(under, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        // The tooltip belongs to the whole application; one left showing could satisfy the next
        // row's wait for visibility too early.
        QToolTip::hideText();
    }

    // The archive's progress box is wide enough for its title beside the
    // title bar's icon and buttons, and for its label.
    void archiveBoxShowsItsTitle()
    {
        AppRig rig;
        rig.chooseSat();
        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        QString title;
        int width = 0;
        int labelRoom = 0;
        int labelNeeds = 0;
        runArchive(*rig.form1, [&](QProgressDialog *progress) {
            // Measures once, at the first call where the box has a label text; after that the
            // width is above 0 and later calls return at once.
            if (!progress || progress->labelText().isEmpty() || width > 0)
                return;
            title = progress->windowTitle();
            width = progress->width();
            auto *label = progress->findChild<QLabel *>();
            labelRoom = label->width();
            labelNeeds = label->sizeHint().width();
            // Cancels as soon as the sizes are taken, as the rest of the archive is not needed.
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        });
        QCOMPARE(title, QString("Save All Positions"));
        // An empty answer means that the title fits; otherwise the text is the reason printed with
        // the failure.
        const QString why = roomForTitle(title, width);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(labelRoom >= labelNeeds, qPrintable(QStringLiteral("%1 < %2").arg(labelRoom).arg(labelNeeds)));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included here, after the class.
QTEST_MAIN(TestAppDesktop)
#include "tst_app_desktop.moc"
