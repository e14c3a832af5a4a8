// Directory and record reads against the simulated instrument paced at the
// line rate (57600 baud 8N1: 5760 bytes per second), each printed as a ratio
// to the protocol's floor: one drain tick, one echo tick and the transfer time
// rounded up to whole response ticks. The record read runs from the list
// selection to the drawn chart.
#include "chart/xyplot.h"
#include "pacedwindows.h"
#include "protocol/directory.h"
#include "protocol/record.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>

namespace {
constexpr int Runs = 5;
constexpr char Target[] = "(target <= 1.05)";
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PacedWindows w;
    if (!w.session.portOpen())
        return 1;
    session::InstrumentSession &session = w.session;
    windows::TForm1 &form1 = w.form1;
    windows::TForm2 &form2 = w.form2;

    for (const serial::TimingProfile *profile : {&serial::SatTiming, &serial::TvTiming}) {
        std::vector<double> ms;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (!session.link().exchange(*profile, protocol::DirectoryCommand, protocol::DirectoryLength))
                return 1;
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        report(profile == &serial::SatTiming ? "directory read, SAT timing" : "directory read, TV timing", ms,
               floorMs(*profile, protocol::DirectoryLength), Target);
    }

    form1.findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->click();
    auto *list = form1.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    const int position = list->findText(QStringLiteral("05"));
    if (position < 0)
        return 1;
    list->setCurrentIndex(position);
    form2.show();
    auto *chart = form2.findChild<QWidget *>(QStringLiteral("sp_XYPlotSpec"));
    auto *trace = form2.findChild<chart::Tsp_XYLine *>(QStringLiteral("sp_XYLine1"));
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        form1.ComboBox1Change();
        chart->repaint();
        ms.push_back(clock.nsecsElapsed() / 1e6);
        if (trace->Count() != protocol::PointCount)
            return 1;
    }
    report("SAT record read to drawn chart", ms, floorMs(serial::SatTiming, protocol::RecordLength), Target);
    return 0;
}
