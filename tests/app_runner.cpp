// The program's windows on a simulated instrument, driven through a list of
// steps given on the command line, for tests that need a process of their own
// (the program ends itself after a failed directory read). Every message box
// is printed as "BOX:<text>" instead of being shown; after the last step
// "STATUS:<status line>" and "DONE" are printed and the program quits. While
// the main window exists, each box is preceded by "LIST:" and the entries of
// the memory list, then by "FORM1:enabled" or "FORM1:disabled".
//
// Steps: sat, tv (click the mode button), update (click Update), silent,
// nonhex (faults of the instrument from then on), unplug (now), unplug-soon
// (50 ms later), unplug-mid (after 100 bytes of the next response),
// close-soon (close the main window 500 ms later), throw (an exception escapes
// start-up once the windows exist), throw-in-handler (a timer's handler throws
// while the step waits 100 ms).
//
// Steps with Qt's own file dialogs, each answered as a user would and printed
// as "FOLDER:<caption>:<folder it started in>": open:<file> ("Open Saved
// Record..." takes the file), reference:<file> ("Load Reference..." of
// "Spec-Memory" takes it), workbook:<file> ("Export Data As Spreadsheet..."
// of "Spec-Memory" saves to it), folders (every dialog of the program opened
// in turn and cancelled).
// sim-record:<position>:<file> writes the simulated meter's SAT record at that
// position as a record file downloaded at 2026-06-01 09:05 local time, so that
// what is made from it comes out the same on every run (else "FAILED:<why>").
// open-while-searching:<file>, before start-up, has the meter silent and
// takes the file with "Open Saved Record..." while the first search waits on
// it, then prints "SEARCHING:<status line>:<shown or hidden: Spec-Memory>".
// one-program, before start-up, claims the place of quorvan-color's first start
// as the program does and prints "FIRST" (or "HANDED" and ends, when one runs
// already); it listens once its main window is painted. wait-record waits up to 60 s for a chart window to show a
// record and prints "SHOWN:<window title>:<its chart's top caption>".
#include "app/application.h"
#include "app/oneprogram.h"
#include "app/program.h"
#include "chart/xyplot.h"
#include "files/recordfile.h"
#include "sim/memory.h"
#include "support/apptest.h"
#include "support/siminstrument_fixture.h"
#include "windows/form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {
void print(const QString &line)
{
    QString escaped = line;
    escaped.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
    std::printf("%s\n", qPrintable(escaped));
    std::fflush(stdout);
}

// Runs `command`, which opens a file dialog, and answers the dialog with
// `path`, or cancels it when that is empty.
void answerDialog(QAction *command, const QString &path)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, &path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        print(QStringLiteral("FOLDER:%1:%2").arg(dialog->windowTitle(), dialog->directory().absolutePath()));
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            // The whole path, as typed: the dialog takes a bare name in the
            // folder it shows, which it may not have changed to yet.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    poll.start(10);
    command->trigger();
    if (poll.isActive())
        print(QStringLiteral("FOLDER:%1:no dialog").arg(command->text()));
}

QAction *command(const QWidget &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no command %s", qPrintable(text));
}
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    const QStringList steps = app.arguments().mid(1);

    sim::Config config;
    config.switchMs = 50;
    SimInstrumentFixture ports;
    sim::SimulatedInstrument &instrument = ports.add(1, config);
    struct : base::MessageSink
    {
        void message(const QString &text, const QString &) override
        {
            if (form1) {
                const QComboBox *list = child<QComboBox>(form1, "ComboBox1");
                QStringList entries;
                for (int i = 0; i < list->count(); ++i)
                    entries << list->itemText(i);
                print(QStringLiteral("LIST:") + entries.join(u' '));
                print(form1->isEnabled() ? QStringLiteral("FORM1:enabled") : QStringLiteral("FORM1:disabled"));
            }
            print(QStringLiteral("BOX:") + text);
        }
        QPointer<windows::TForm1> form1;
    } printedBoxes;
    ProgramParts parts;
    parts.ports = ports.table();
    parts.timings = shortSwitchTimings();
    parts.messages = &printedBoxes;

    auto changeFaults = [&instrument](const std::function<void(sim::Faults &)> &change) {
        sim::Faults f = instrument.faults();
        change(f);
        instrument.setFaults(f);
    };

    std::unique_ptr<app::OneProgram> oneProgram;
    if (steps.contains(QLatin1String("one-program"))) {
        oneProgram
            = app::OneProgram::claim(QStringLiteral("quorvan-color"), {}, [](QString &) { return qc_handoff_entry(); });
        print(oneProgram ? QStringLiteral("FIRST") : QStringLiteral("HANDED"));
        if (!oneProgram)
            return 0;
        parts.oneProgram = oneProgram.get();
    }

    for (const QString &step : steps) {
        if (!step.startsWith(QLatin1String("open-while-searching:")))
            continue;
        changeFaults([](sim::Faults &f) { f.silent = true; });
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [poll, path = step.mid(step.indexOf(u':') + 1)] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *form1 = qobject_cast<windows::TForm1 *>(w);
                if (!form1 || !form1->status().startsWith(QLatin1String("Searching")))
                    continue;
                poll->stop();
                answerDialog(form1->openRecordAction(), path);
                QString shown = QStringLiteral("no window");
                for (QWidget *chart : QApplication::topLevelWidgets()) {
                    if (chart->windowTitle() == QLatin1String("Spec-Memory"))
                        shown = chart->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
                }
                print(QStringLiteral("SEARCHING:%1:%2").arg(form1->status(), shown));
                return;
            }
        });
        poll->start(10);
    }

    return runProgram(app, parts, [&](windows::TForm1 &form1, windows::TForm2 &form2, windows::TForm4 &form4) {
        printedBoxes.form1 = &form1;
        if (steps.contains(QLatin1String("throw")))
            throw std::runtime_error("start-up went wrong");
        QTimer::singleShot(0, &form1, [&] {
            for (const QString &step : steps) {
                if (step == QLatin1String("sat"))
                    child<QRadioButton>(&form1, "RadioButton1")->click();
                else if (step == QLatin1String("tv"))
                    child<QRadioButton>(&form1, "RadioButton2")->click();
                else if (step == QLatin1String("update"))
                    child<QAction>(&form1, "Update1")->trigger();
                else if (step == QLatin1String("silent"))
                    changeFaults([](sim::Faults &f) { f.silent = true; });
                else if (step == QLatin1String("nonhex"))
                    changeFaults([](sim::Faults &f) { f.nonHexDirectoryEntry = 40; });
                else if (step == QLatin1String("unplug-mid"))
                    changeFaults([](sim::Faults &f) { f.unplugAfterBytes = 100; });
                else if (step == QLatin1String("unplug")) {
                    instrument.unplug();
                    QTest::qWait(100);
                } else if (step == QLatin1String("close-soon"))
                    QTimer::singleShot(500, &form1, [&form1] { form1.close(); });
                else if (step == QLatin1String("throw-in-handler")) {
                    auto *timer = new QTimer(&form1);
                    timer->setSingleShot(true);
                    QObject::connect(timer, &QTimer::timeout, [] { throw std::runtime_error("a handler went wrong"); });
                    timer->start(0);
                    QTest::qWait(100);
                } else if (step == QLatin1String("unplug-soon"))
                    QTimer::singleShot(50, [&instrument] { instrument.unplug(); });
                else if (step.startsWith(QLatin1String("open:")))
                    answerDialog(form1.openRecordAction(), step.mid(step.indexOf(u':') + 1));
                else if (step.startsWith(QLatin1String("reference:")))
                    answerDialog(command(form2, QStringLiteral("Load Reference...")), step.mid(step.indexOf(u':') + 1));
                else if (step.startsWith(QLatin1String("workbook:")))
                    answerDialog(command(form2, QStringLiteral("Export Data As Spreadsheet...")),
                                 step.mid(step.indexOf(u':') + 1));
                else if (step.startsWith(QLatin1String("sim-record:"))) {
                    const int position = step.section(u':', 1, 1).toInt();
                    if (const std::optional<QString> failure = files::writeRecordFile(
                            step.section(u':', 2), protocol::Mode::Sat, position,
                            sim::defaultSatMemory().record(position), QDateTime(QDate(2026, 6, 1), QTime(9, 5))))
                        print(QStringLiteral("FAILED:") + *failure);
                } else if (step == QLatin1String("wait-record")) {
                    QWidget *shown = nullptr;
                    for (int waited = 0; !shown && waited < 60000; waited += 20) {
                        QTest::qWait(20);
                        shown = form2.isVisible() ? static_cast<QWidget *>(&form2)
                            : form4.isVisible()   ? static_cast<QWidget *>(&form4)
                                                  : nullptr;
                    }
                    if (shown) {
                        print(QStringLiteral("SHOWN:%1:%2")
                                  .arg(shown->windowTitle(),
                                       shown->findChild<chart::Tsp_XYPlot *>()->TopAxis()->Caption()));
                    }
                } else if (step == QLatin1String("folders")) {
                    for (QAction *c : {form1.openRecordAction(), form1.saveAllAction(),
                                       command(form2, QStringLiteral("Save Picture As...")),
                                       command(form2, QStringLiteral("Load Reference...")),
                                       command(form4, QStringLiteral("Save Picture As..."))})
                        answerDialog(c, QString());
                }
                print(QStringLiteral("STEP:") + step);
            }
            print(QStringLiteral("STATUS:") + form1.status());
            print(QStringLiteral("DONE"));
            form1.close();
        });
    });
}
