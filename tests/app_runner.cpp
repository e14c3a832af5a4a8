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
#include "app/application.h"
#include "app/program.h"
#include "support/apptest.h"
#include "support/siminstrument_fixture.h"
#include "windows/form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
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
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    const QStringList steps = app.arguments().mid(1);

    sim::Config config;
    config.switchMs = 50;
    SimInstrumentFixture ports;
    sim::SimulatedInstrument &instrument = ports.add(1, config);
    struct : serial::MessageSink
    {
        void message(const QString &text, const QString &) override
        {
            if (form1) {
                QStringList entries;
                for (int i = 0; i < form1->ComboBox1->count(); ++i)
                    entries << form1->ComboBox1->itemText(i);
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

    return runProgram(app, parts, [&](windows::TForm1 &form1, windows::TForm2 &, windows::TForm4 &) {
        printedBoxes.form1 = &form1;
        if (steps.contains(QLatin1String("throw")))
            throw std::runtime_error("start-up went wrong");
        QTimer::singleShot(0, &form1, [&] {
            for (const QString &step : steps) {
                if (step == QLatin1String("sat"))
                    form1.RadioButton1->click();
                else if (step == QLatin1String("tv"))
                    form1.RadioButton2->click();
                else if (step == QLatin1String("update"))
                    form1.Update1->trigger();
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
                print(QStringLiteral("STEP:") + step);
            }
            print(QStringLiteral("STATUS:") + form1.status());
            print(QStringLiteral("DONE"));
            form1.close();
        });
    });
}
