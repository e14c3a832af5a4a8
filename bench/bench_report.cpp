// "Save Report As PDF..." over an archive of 100 SAT positions, from the OK
// of its details to the file on disk, as a ratio to the sum of 100 PDFs of one
// chart each, laid out, drawn and written the same way. While the report is
// written, a 1 ms timer measures the longest the event loop went unserved:
// a user drags a window meanwhile, and one frame is 16 ms. Then the archive
// is read back, and again with an index of nearly 1 MB of bad rows, with the
// same watch on the event loop.
#include "bench.h"
#include "benchrecords.h"
#include "files/archivefolder.h"
#include "files/archivereader.h"
#include "files/names.h"
#include "files/recordfile.h"
#include "files/safewrite.h"
#include "pacedwindows.h"
#include "render/archivereport.h"
#include "render/charts.h"
#include "stallprobe.h"
#include "windows/archivewindow.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/reportdetails.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {
constexpr int Runs = 3;
// Sets both the size of the archive and the number of single PDFs, so the two sides of the ratio
// cover the same charts.
constexpr int Positions = 100;

// An archive as "Save All Positions..." writes it: every position with a spectrum of its own.
void writeArchive(const QString &folder)
{
    QList<files::ArchiveEntry> entries;
    for (int p = 0; p < Positions; ++p) {
        const protocol::SatView view
            = protocol::satView(p, benchSatRecord(p).text(), QDateTime::currentDateTime()).value();
        const QString base = files::baseName(view);
        files::writeRecordFile(QDir(folder).filePath(base + QStringLiteral(".qcrec")), protocol::Mode::Sat, p,
                               view.response, view.downloaded);
        entries << files::ArchiveEntry{p, QString::fromLatin1(view.record.MemoryName.data()).trimmed(),
                                       base + QStringLiteral(".qcrec"), base + QStringLiteral(".csv"),
                                       base + QStringLiteral(".svg")};
    }
    files::writeWhole(QDir(folder).filePath(QStringLiteral("index.csv")), files::archiveIndex(entries));
}

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("SAT-BENCH"));
    QDir().mkpath(folder);
    writeArchive(folder);
    // The details the report keeps go to the benchmark's folder, not the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());

    StderrSink sink;
    BenchDialogs dialog;
    windows::TForm2 form2(sink, dialog);
    windows::TForm4 form4(sink, dialog);
    dialog.path = dir.filePath(QStringLiteral("report.pdf"));
    windows::ArchiveWindow *window = windows::ArchiveWindow::open(folder, nullptr, {dialog, sink, form2, form4});
    if (!window || window->archive().positions.size() != Positions)
        return 1;
    QElapsedTimer wait;
    wait.start();
    while (!window->picturesDrawn() && wait.elapsed() < 30000)
        QCoreApplication::processEvents();

    std::vector<double> reports, singles;
    StallProbe probe;
    // The report's details are taken as they stand, at once; the report is
    // timed from there, as the dialog that asks for them waits on the user.
    QElapsedTimer fromDetails;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *details = qobject_cast<windows::ReportDetailsDialog *>(QApplication::activeModalWidget())) {
            details->accept();
            fromDetails.start();
            probe.start();
        }
    });
    answer.start(0);
    const QPageSize page = render::reportPageSize();
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        render::ChartPictures pictures(form2.viewSettings(), form2.chartSize(), form4.chartSize());
        for (const files::ArchivedPosition &position : window->archive().positions) {
            const QString path = dir.filePath(QStringLiteral("single.pdf"));
            const QByteArray pdf = render::singleChartPdf(
                pictures.show(position), page,
                protocol::traceName(std::get<protocol::SatView>(position.view), protocol::TextStyle::Document));
            if (files::writeWhole(path, pdf))
                return 1;
        }
        singles.push_back(clock.nsecsElapsed() / 1e6);

        QFile::remove(dialog.path);
        window->reportAction()->trigger();
        probe.stop();
        reports.push_back(fromDetails.nsecsElapsed() / 1e6);
        if (!sink.last.startsWith(QStringLiteral("Report saved as ")) || !QFile::exists(dialog.path)) {
            std::fprintf(stderr, "the report was not written\n");
            return 1;
        }
    }
    // Reading the archive, then the same with an index.csv of nearly 1 MB of bad rows.
    const QString indexPath = QDir(folder).filePath(QStringLiteral("index.csv"));
    QFile indexFile(indexPath);
    if (!indexFile.open(QIODevice::ReadOnly))
        return 1;
    QByteArray hostile = indexFile.readAll();
    indexFile.close();
    std::vector<double> reads[2];
    StallProbe readProbe;
    for (std::vector<double> &times : reads) {
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            readProbe.start();
            const files::OpenedArchive read = files::readArchive(folder);
            readProbe.stop();
            times.push_back(clock.nsecsElapsed() / 1e6);
            if (read.positions.size() != Positions)
                return 1;
        }
        while (hostile.size() + 2 < 1024 * 1024)
            hostile += "x\n";
        if (files::writeWhole(indexPath, hostile))
            return 1;
    }

    const double single = median(singles), report = median(reports);
    std::printf("100 single-chart PDFs                median %8.1f ms\n", single);
    std::printf("report of 100 positions              median %8.1f ms  ratio %.3f (target <= 1.2)\n", report,
                report / single);
    std::printf("longest the event loop went unserved during the reports: %.1f ms (target <= 16 ms)\n",
                probe.longestMs());
    std::printf("reading the archive                  median %8.1f ms\n", median(reads[0]));
    std::printf("with 1 MB of bad rows in index.csv   median %8.1f ms  (target well under 1000 ms)\n",
                median(reads[1]));
    std::printf("longest the event loop went unserved during the reads: %.1f ms (target <= 16 ms)\n",
                readProbe.longestMs());
    return 0;
}
