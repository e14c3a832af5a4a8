#include "app/program.h"

#include "app/application.h"
#include "app/oneprogram.h"
#include "serial/systemport.h"
#include "windows/banner.h"
#include "windows/filedialogs.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/messagebox.h"

#include <QApplication>
#include <QScopeGuard>

#include <exception>

namespace {

void runWindows(QApplication &app, const ProgramParts &parts, base::MessageSink &messages,
                const ProgramStarted &started)
{
    session::InstrumentSession instrument(parts.timings,
                                          parts.port ? parts.port() : serial::makeSystemPort(parts.ports), messages);
    // Every file dialog of the program starts in the folder chosen last, in this run or the one before.
    windows::QtFileDialogs dialogs;
    dialogs.keepLastFolderAcrossRuns();
    windows::TForm1 form1(instrument, messages, dialogs);
    // The main window is painted before the chart windows are made, which
    // takes a twelfth of the start-up; they are there before the search,
    // whose waits serve the main window's commands.
    form1.show();
    QCoreApplication::processEvents();
    // Later starts are heard from here on; what they hand over waits for the windows.
    if (parts.oneProgram)
        parts.oneProgram->listen();
    windows::TForm2 form2(messages, dialogs);
    windows::TForm4 form4(messages, dialogs);
    // Closing the main window ends the program, whatever else is open.
    form2.setAttribute(Qt::WA_QuitOnClose, false);
    form4.setAttribute(Qt::WA_QuitOnClose, false);
    form4.setMainWindow(&form1);
    form1.setChartWindows(form2, form4);
    form1.FormCreate();
    form1.openRecordFiles(parts.recordFiles);
    if (parts.oneProgram) {
        parts.oneProgram->setReceiver([&form1](const QStringList &files) {
            if (!files.isEmpty()) {
                form1.openRecordFiles(files);
                return;
            }
            // A start without files asks for the program, which comes to the front.
            form1.setWindowState(form1.windowState() & ~Qt::WindowMinimized);
            form1.show();
            form1.raise();
            form1.activateWindow();
        });
    }
    const auto stopReceiving = qScopeGuard([&parts] {
        if (parts.oneProgram)
            parts.oneProgram->setReceiver({});
    });
    if (started)
        started(form1, form2, form4);

    app.exec();
}

}

int runProgram(QApplication &app, const ProgramParts &parts, const ProgramStarted &started)
{
    QApplication::setApplicationName(QStringLiteral("QuorvanColor"));
    QApplication::setApplicationVersion(QStringLiteral(QC_VERSION));
    // They name the settings: ~/.config/QuorvanColor/QuorvanColor.conf on Linux.
    QApplication::setOrganizationName(QStringLiteral("QuorvanColor"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvancolor.org"));
    QApplication::setDesktopFileName(parts.desktopEntry);
    QApplication::setWindowIcon(windows::applicationIcon());

    // An exception that escapes start-up is shown, and the program still ends
    // normally; one that escapes an event handler is shown in the same way.
    windows::MessageBoxes boxes;
    base::MessageSink &messages = parts.messages ? *parts.messages : boxes;
    auto *application = qobject_cast<Application *>(&app);
    if (application)
        application->setMessages(&messages);
    const auto restoreMessages = qScopeGuard([application] {
        if (application)
            application->setMessages(nullptr);
    });
    try {
        runWindows(app, parts, messages, started);
    } catch (const std::exception &e) {
        messages.message(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages.message(QStringLiteral("Unknown error at start-up."));
    }
    return 0;
}
