#include "app/program.h"

#include "app/banner.h"
#include "app/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/messagebox.h"

#include <QApplication>
#include <exception>

namespace {

void runWindows(QApplication &app, const ProgramStarted &started)
{
    TForm1 form1;
    form1.FormCreate();
    TForm2 form2(form1.sp_XYLine1);
    TForm4 form4;
    // Closing the main window ends the program, whatever else is open.
    form2.setAttribute(Qt::WA_QuitOnClose, false);
    form4.setAttribute(Qt::WA_QuitOnClose, false);
    form4.setMainWindow(&form1);
    form1.setChartWindows(&form2, &form4);
    if (started)
        started(form1, form2, form4);

    app.exec();
}

}

int runProgram(QApplication &app, const ProgramStarted &started)
{
    QApplication::setApplicationName(QStringLiteral("QuorvanColor"));
    QApplication::setDesktopFileName(QStringLiteral("org.quorvancolor.QuorvanColor"));
    QApplication::setWindowIcon(applicationIcon());

    // An exception that escapes start-up is shown, and the program still ends
    // normally.
    try {
        runWindows(app, started);
    } catch (const std::exception &e) {
        messageBox(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messageBox(QStringLiteral("Unknown error at start-up."));
    }
    return 0;
}
