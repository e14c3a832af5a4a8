#include "chart/xyplot.h"
#include "protocol/views.h"
#include "sim/memory.h"
#include "support/berlintime.h"
#include "support/boxrecorder.h"
#include "support/chartmenu.h"
#include "support/child.h"
#include "support/scripteddialogs.h"
#include "support/svgread.h"
#include "support/workbookreader.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/overlaywindow.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(protocol::Mode)

namespace {

using protocol::Mode;

const QDateTime kFirstDownload(QDate(2026, 12, 24), QTime(11, 30));

// Trace k (from 0) of the fixture: memory k + 1 downloaded k minutes after the
// first, at 1000 + 4i MHz, the traces after the first 2 MHz higher, with its
// level rising 1/16 dB per 4 MHz from 32 + 6k dBµV there. Each level, and
// each level halfway between two points, is exact in binary.
double freqOf(int trace, int point)
{
    return 1000 + 4 * point + (trace > 0 ? 2 : 0);
}

double levelOf(int trace, int point)
{
    return 32 + 6 * trace + (freqOf(trace, point) - 1000) / 64;
}

// Each trace's level in the overlay's row for the first trace's point: the
// later traces start 2 MHz above the first one's first point.
std::optional<double> matchedLevel(int trace, int point)
{
    if (trace > 0 && point == 0)
        return std::nullopt;
    return 32 + 6 * trace + point / 16.0;
}

template<typename View>
void setPoints(View &view, int trace)
{
    for (int i = 0; i < 248; ++i) {
        view.record.FreqValues[size_t(i)] = freqOf(trace, i);
        view.record.LevelValues[size_t(i)] = levelOf(trace, i);
    }
}

QString legendRow(Mode mode, int trace)
{
    return QString("Trace: Memory %1%2, 2026-12-24 11:%3")
        .arg(trace + 1, 2, 10, QChar('0'))
        .arg(mode == Mode::Sat ? " HOTBIRD H" : "")
        .arg(30 + trace);
}

const QStringList kColours{"000000", "d62728", "1f77b4", "2ca02c", "ff7f0e", "9467bd", "8c564b", "e377c2"};

// "Spec-Memory" or "TV" shown, with its file dialogs and boxes of the test's own.
struct ChartWindowRig
{
    explicit ChartWindowRig(Mode mode)
        : mode(mode)
    {
        if (mode == Mode::Sat) {
            form2 = std::make_unique<windows::TForm2>(boxes, dialogs);
            window = form2.get();
        } else {
            form4 = std::make_unique<windows::TForm4>(boxes, dialogs);
            window = form4.get();
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    chart::Tsp_XYPlot *chart() const
    {
        return child<chart::Tsp_XYPlot>(window, mode == Mode::Sat ? "sp_XYPlotSpec" : "sp_XYPlotSpec1");
    }

    // Shows trace k of the fixture as a saved record is shown.
    void showTrace(int trace)
    {
        const QDateTime downloaded = kFirstDownload.addSecs(60 * trace);
        if (mode == Mode::Sat) {
            protocol::SatView view = *protocol::satView(trace + 1, sim::defaultSatMemory().record(5), downloaded);
            setPoints(view, trace);
            form2->showRecord(view);
        } else {
            protocol::TvView view = *protocol::tvView(trace + 1, sim::defaultTvMemory().record(3), downloaded);
            setPoints(view, trace);
            form4->showRecord(view);
        }
    }

    // Right-click on `plot` and the entry chosen with the mouse.
    static void command(chart::Tsp_XYPlot *plot, const QString &entry)
    {
        const QRect field = plot->fieldRect();
        QMenu *menu = rightClickMenu(plot, field.center());
        QVERIFY(menu);
        choose(menu, entry);
    }

    windows::OverlayWindow *overlay() const { return window->findChild<windows::OverlayWindow *>(); }

    Mode mode;
    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    std::unique_ptr<windows::TForm2> form2;
    std::unique_ptr<windows::TForm4> form4;
    QWidget *window = nullptr;
};

// The rows of a CSV as Python's csv module reads them.
QList<QStringList> csvRows(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral(QC_PYTHON3),
                 {"-c",
                  "import csv, json, sys; json.dump(list(csv.reader(open(sys.argv[1], newline='', "
                  "encoding='utf-8'))), sys.stdout)",
                  path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qFatal("python3 failed: %s", python.readAllStandardError().constData());
    QList<QStringList> rows;
    for (const QJsonValue row : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        rows << row.toVariant().toStringList();
    return rows;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString number(const std::optional<double> &level)
{
    return level ? QString::number(*level, 'g', 17) : QString();
}

}

// Traces of one mode drawn together: added one by one from the chart's menu,
// each in its colour and named in the legend, refused beyond eight, and saved
// and exported with a level column for each trace, matched by frequency.
class TestOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The settings write the times of download with their offset from UTC.
        useBerlinTime();
    }

    void addedFromTheChartMenu_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("SAT") << Mode::Sat;
        QTest::newRow("TV") << Mode::Tv;
    }

    void addedFromTheChartMenu()
    {
        QFETCH(Mode, mode);
        const bool sat = mode == Mode::Sat;
        ChartWindowRig rig(mode);
        QVERIFY(!rig.overlay());
        QStringList legend;
        for (int k = 0; k < 8; ++k) {
            rig.showTrace(k);
            ChartWindowRig::command(rig.chart(), "Add To Overlay");
            legend << legendRow(mode, k);
        }
        windows::OverlayWindow *overlay = rig.overlay();
        QVERIFY(overlay);
        QVERIFY(QTest::qWaitForWindowExposed(overlay));
        QCOMPARE(overlay->windowTitle(), sat ? "SAT Overlay" : "TV Overlay");
        QCOMPARE(rig.boxes.texts, QStringList());

        // A ninth is refused and the overlay stays as it was.
        rig.showTrace(8);
        ChartWindowRig::command(rig.chart(), "Add To Overlay");
        QCOMPARE(rig.boxes.texts,
                 QStringList{QString("Cannot add Memory 09%1, 2026-12-24 11:38 to the overlay: it draws 8 traces "
                                     "already, the most it can. \"Clear Overlay\" in its chart's menu empties it.")
                                 .arg(sat ? " HOTBIRD H" : "")});
        rig.boxes.texts.clear();

        QTemporaryDir dir;
        chart::Tsp_XYPlot *plot = overlay->chart();
        // The picture: each trace in its colour where its middle point lies, and the legend's rows.
        rig.dialogs.answers << dir.filePath("overlay.png") << dir.filePath("overlay.svg");
        ChartWindowRig::command(plot, "Save Picture As...");
        ChartWindowRig::command(plot, "Save Picture As...");
        QCOMPARE(rig.dialogs.suggested.value(0), sat ? "SAT-overlay.svg" : "TV-overlay.svg");
        const QImage png(dir.filePath("overlay.png"));
        QVERIFY(!png.isNull());
        const chart::AxisMap levels = plot->axisMap(sat ? plot->BottomAxis() : plot->LeftAxis());
        const chart::AxisMap freqs = plot->axisMap(sat ? plot->LeftAxis() : plot->BottomAxis());
        for (int k = 0; k < 8; ++k) {
            const double level = levels.toPixel(levelOf(k, 124)), freq = freqs.toPixel(freqOf(k, 124));
            const QPoint at = sat ? QPoint(qRound(level), qRound(freq)) : QPoint(qRound(freq), qRound(level));
            QStringList around;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx)
                    around << QString::number(png.pixel(at + QPoint(dx, dy)) & 0xffffff, 16).rightJustified(6, '0');
            }
            QVERIFY2(around.contains(kColours[k]), qPrintable(QString::number(k) + ": " + around.join(' ')));
        }
        const SvgContent svg = readSvg(readAll(dir.filePath("overlay.svg")));
        QVERIFY2(svg.error.isEmpty(), qPrintable(svg.error));
        QCOMPARE(svg.textsOnly().filter(QRegularExpression("^Trace: ")), legend);
        QVERIFY(svg.find("Overlay of 8 traces"));
        QCOMPARE(svg.title, QString(sat ? "SAT Overlay of 8 traces" : "TV Overlay of 8 traces"));

        // The CSV: a level column for each trace at the first one's frequencies.
        const QString base = sat ? "SAT-overlay" : "TV-overlay";
        rig.dialogs.answers << dir.filePath("overlay.csv") << dir.filePath("overlay.xlsx");
        ChartWindowRig::command(plot, "Export Data As CSV...");
        ChartWindowRig::command(plot, "Export Data As Spreadsheet...");
        QCOMPARE(rig.boxes.texts, QStringList());
        QStringList settings{"# mode: " + QString(sat ? "SAT" : "TV"), "# traces: 8"}, documentNames;
        for (int k = 0; k < 8; ++k) {
            // A document names each trace with its time to the second and its offset from UTC.
            documentNames << legend[k].mid(7) + ":00+01:00";
            settings << QString("# trace %1: %2").arg(k + 1).arg(documentNames[k])
                     << QString("# trace %1 downloaded: 2026-12-24 11:%2:00+01:00").arg(k + 1).arg(30 + k);
        }
        const QStringList header{"frequency_mhz", "trace_1_dbuv", "trace_2_dbuv", "trace_3_dbuv", "trace_4_dbuv",
                                 "trace_5_dbuv",  "trace_6_dbuv", "trace_7_dbuv", "trace_8_dbuv"};
        QList<QStringList> expected;
        for (const QString &line : std::as_const(settings))
            expected << QStringList{line};
        expected << header;
        for (int i = 0; i < 248; ++i) {
            QStringList row{QString::number(freqOf(0, i))};
            for (int k = 0; k < 8; ++k)
                row << number(matchedLevel(k, i));
            expected << row;
        }
        QCOMPARE(csvRows(dir.filePath("overlay.csv")), expected);

        // The workbook as openpyxl reads it: the same columns, and a chart of the traces in their colours.
        const WorkbookReader book(dir.filePath("overlay.xlsx"));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.sheetNames(), QStringList{base});
        const WorkbookReader::Cells cells = book.cells(base);
        // Each setting's row: its label, its value's type and value, and a time's offset beside it.
        QList<QStringList> expectedRows{{"mode", "s", sat ? "SAT" : "TV", ""}, {"traces", "n", "8", ""}};
        for (int k = 0; k < 8; ++k) {
            expectedRows << QStringList{QString("trace %1").arg(k + 1), "s", documentNames[k], ""}
                         << QStringList{QString("trace %1 downloaded").arg(k + 1), "d",
                                        QString("2026-12-24T11:%1:00").arg(30 + k), "+01:00"};
        }
        QList<QStringList> rows;
        for (int row = 1; row <= expectedRows.size(); ++row) {
            const WorkbookReader::Cell value = cells.value({row, 2});
            rows << QStringList{text(cells, row, 1), value.type,
                                value.type == "n" ? QString::number(value.value.toDouble()) : value.value.toString(),
                                cells.contains({row, 3}) ? text(cells, row, 3) : QString()};
        }
        QCOMPARE(rows, expectedRows);
        const int headerRow = int(settings.size()) + 2;
        for (int c = 0; c < header.size(); ++c) {
            QCOMPARE(text(cells, headerRow, c + 1), header[c]);
            // A width counts digits: at least one per character of the header keeps it whole.
            const std::optional<double> width = book.columnWidth(base, QString(QChar(u'A' + c)));
            QVERIFY2(width && *width >= header[c].size(), qPrintable(header[c]));
        }
        for (int k = 0; k < 8; ++k) {
            QList<std::optional<double>> column;
            for (int i = 0; i < 248; ++i)
                column << matchedLevel(k, i);
            QCOMPARE(numbers(cells, headerRow + 1, 248, k + 2), column);
        }
        const QJsonArray charts = book.charts(base);
        QCOMPARE(charts.size(), 1);
        QStringList names, colours;
        for (const QJsonValue series : charts[0].toObject()["series"].toArray()) {
            names << series["name"].toString();
            colours << series["colour"].toString().toLower();
        }
        QCOMPARE(names, QStringList(documentNames).replaceInStrings(QRegularExpression("^"), "Trace: "));
        QCOMPARE(colours, kColours);
        // Beside the columns, none of which it hides.
        QCOMPARE(book.cellsUnderCharts(base), QStringList());

        // "Clear Overlay" empties it; there is nothing left to export.
        ChartWindowRig::command(plot, "Clear Overlay");
        QCOMPARE(overlay->traces().size(), 0);
        QMenu *menu = rightClickMenu(plot, plot->fieldRect().center());
        QVERIFY(menu);
        QCOMPARE(entriesOf(menu).filter("Export"),
                 (QStringList{"Export Data As CSV... | Ctrl+E | disabled",
                              "Export Data As Spreadsheet... | Ctrl+Shift+E | disabled"}));
        menu->close();
    }
};

QTEST_MAIN(TestOverlay)
#include "tst_overlay.moc"
