/*
 * Writes workbooks with files::writeWorkbook and files::writeArchiveWorkbook into a temporary
 * directory, reads them back through WorkbookReader and compares cells, formats, column widths,
 * charts and print setup with expected values. The data functions build simulated SAT and TV views
 * and spell out the expected text by hand, so a change to the sheet layout has to be made in them
 * as well. A record's sheet has its settings from row 1, one blank row, a header row and then 248
 * rows of numbers, which ties the chart ranges to the number of settings. The time zone and the
 * locale are settled first, since the expected offsets and the point of the number checks depend
 * on them.
 */
#include "files/archivefolder.h"
#include "files/recorddata.h"
#include "files/reference.h"
#include "files/workbook.h"
#include "protocol/views.h"
#include "sim/memory.h"
#include "support/berlintime.h"
#include "support/simviews.h"
#include "support/workbookreader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <string>

namespace {

// A reference at points 60 to 179 of the record's own frequencies, with the
// levels of another record there: every value is one the record's decoder
// gives, and outside those points the reference is empty.
protocol::ReferenceTrace referenceOver(const std::array<double, 250> &freqs, const std::array<double, 250> &levels)
{
    // The two lists start empty and are filled in step below, so that a frequency and its level
    // share an index. The June date falls in summer time, which gives the reference an offset of
    // +02:00 beside the record's +01:00 in December.
    protocol::ReferenceTrace reference{
        protocol::Mode::Sat, QStringLiteral("Memory 07 ASTRA"), QDateTime(QDate(2026, 6, 1), QTime(9, 5)), {}, {}};
    // Both ends are included, which makes 120 points. In a sheet whose numbers start at row 15,
    // point 60 stands in row 75 and point 179 in row 194.
    for (size_t i = 60; i <= 179; ++i) {
        reference.freqs.push_back(freqs[i]);
        reference.levels.push_back(levels[i]);
    }
    return reference;
}

// A setting's row as it reads back: its label, its value's type ("s", "n" or "d") and
// value, and what stands beside it, a number's unit or a time's offset from UTC.
using Settings = QList<QStringList>;

// A position's row of the archive's index, its files named as the archive names them.
template<typename View>
files::ArchiveEntry entryOf(const View &view, const QString &name)
{
    // The three file names differ in their extension alone: position 7 gives
    // SAT-07-EUTELSAT_9E.qcrec, .csv and .svg.
    const QString base = files::baseName(view);
    return {view.memoryNumber, name, base + ".qcrec", base + ".csv", base + ".svg"};
}

// The settings of position 5 in sheet order: entry i is read back from row i + 1. Ten entries put
// the column header on row 12 and the numbers on rows 13 to 260. The rows with a reference append
// to a copy and address entries by index, so inserting or reordering here shifts those indexes and
// the chart ranges too.
const Settings satSettings{{"mode", "s", "SAT", ""},        {"memory position", "s", "05", ""},
                           {"name", "s", "HOTBIRD H", ""},  {"LNB", "n", "13", "V"},
                           {"22 kHz tone", "s", "on", ""},  {"start", "n", "11550", "MHz"},
                           {"stop", "n", "12750", "MHz"},   {"span", "n", "1200", "MHz"},
                           {"offset", "n", "10600", "MHz"}, {"downloaded", "d", "2026-12-22T16:55:00", "+01:00"}};

}

// Workbooks read back by openpyxl under a German locale, where the C library
// writes 38.3 as "38,3".
class TestWorkbook : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the others, and a skip in it skips all the tests of the class.
    void initTestCase();
    void recordSheet_data();
    void recordSheet();
    void archiveWorkbook();
    void archiveIndexPrints_data();
    void archiveIndexPrints();
};

void TestWorkbook::initTestCase()
{
    // The expected texts carry German offsets, +01:00 for December and +02:00 for June, so the
    // zone has to be set before a view or a reference is turned into text.
    useBerlinTime();
#ifdef Q_OS_WIN
    // The user's locale, German where Wine takes it from LC_ALL: QCoreApplication
    // gives it to the C library on Linux alone, but a library the program loads
    // may do so on Windows.
    std::setlocale(LC_ALL, "");
#endif
    // QCoreApplication has taken the locale from LC_ALL, which CTest sets.
    if (std::string(std::localeconv()->decimal_point) != ",") {
        // With a decimal point the tests could pass without showing anything about the comma, so
        // they are skipped rather than run. The message names the locale in force, which setlocale
        // returns when it is given a null pointer.
        QSKIP(qPrintable(QStringLiteral("needs a locale with a decimal comma, LC_ALL=de_DE.UTF-8; the C library "
                                        "has \"%1\" (generate it: localedef -i de_DE -f UTF-8 de_DE.UTF-8)")
                             .arg(QString::fromLocal8Bit(std::setlocale(LC_NUMERIC, nullptr)))));
    }
}

// The chart ranges are written out instead of computed, as a check on the layout. The first row of
// numbers is the count of settings plus 3: 10 settings give 13, 12 give 15 and 7 give 10, and the
// last row is 247 further down.
void TestWorkbook::recordSheet_data()
{
    QTest::addColumn<files::RecordData>("data");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<Settings>("settings");
    // An optional without a value stands for a blank cell, which a reference has outside its own
    // points.
    QTest::addColumn<QList<std::optional<double>>>("freqs");
    QTest::addColumn<QList<std::optional<double>>>("levels");
    QTest::addColumn<QList<std::optional<double>>>("reference");
    QTest::addColumn<QString>("title");
    // Each as "name | x range | y range".
    QTest::addColumn<QStringList>("series");

    const protocol::SatView sat = satView(5);
    QTest::newRow("SAT") << files::recordData(sat) << "SAT-05-HOTBIRD_H" << satSettings << points(sat.record.FreqValues)
                         << points(sat.record.LevelValues) << QList<std::optional<double>>()
                         << "Memory 05 HOTBIRD H, 2026-12-22 16:55:00+01:00"
                         << QStringList{
                                "Memory 05 HOTBIRD H, 2026-12-22 16:55:00+01:00 | 'SAT-05-HOTBIRD_H'!$A$13:$A$260 | "
                                "'SAT-05-HOTBIRD_H'!$B$13:$B$260"};

    // Levels of position 7 set against the frequencies of position 5 differ from the record's own,
    // so a reference column filled from the wrong trace would be noticed.
    const std::array<double, 250> otherLevels = satView(7).record.LevelValues;
    const protocol::ReferenceTrace reference = referenceOver(sat.record.FreqValues, otherLevels);
    // The list starts as 248 blanks, one per row of numbers; the loop fills the same 120 points
    // that referenceOver takes.
    QList<std::optional<double>> referenceColumn(248);
    for (int i = 60; i <= 179; ++i)
        referenceColumn[i] = otherLevels[size_t(i)];
    // Two more settings, the reference's name and its time, move the header to row 14 and the
    // numbers to rows 15 to 262. With two series, the series names also gain the prefixes "Trace:
    // " and "Reference: ".
    Settings withReference = satSettings;
    withReference << QStringList{"reference", "s", "Memory 07 ASTRA, 2026-06-01 09:05:00+02:00", ""}
                  << QStringList{"reference downloaded", "d", "2026-06-01T09:05:00", "+02:00"};
    QTest::newRow("SAT with a reference")
        << files::recordData(sat, &reference) << "SAT-05-HOTBIRD_H" << withReference << points(sat.record.FreqValues)
        << points(sat.record.LevelValues) << referenceColumn << "Memory 05 HOTBIRD H, 2026-12-22 16:55:00+01:00"
        << QStringList{"Trace: Memory 05 HOTBIRD H, 2026-12-22 16:55:00+01:00 | 'SAT-05-HOTBIRD_H'!$A$15:$A$262 | "
                       "'SAT-05-HOTBIRD_H'!$B$15:$B$262",
                       "Reference: Memory 07 ASTRA, 2026-06-01 09:05:00+02:00 | 'SAT-05-HOTBIRD_H'!$A$15:$A$262 | "
                       "'SAT-05-HOTBIRD_H'!$C$15:$C$262"};

    // Each control character of the name is a space in every text, its '<' and '&' themselves.
    const protocol::SatView hostile = withMemoryName(satView(5), hostileMemoryName);
    // The name alone is replaced; the points and the June time stay, so the reference column and
    // its offset are the same as in the row before.
    protocol::ReferenceTrace hostileReference = reference;
    hostileReference.recordName = files::referenceOf(hostile).recordName;
    Settings hostileSettings = withReference;
    hostileSettings[2][2] = "C T L N\u00c3AM<&";
    hostileSettings[10][2] = "Memory 05 C T L N\u00c3AM<&, 2026-06-01 09:05:00+02:00";
    QTest::newRow("SAT, a name of control characters and <&")
        << files::recordData(hostile, &hostileReference) << "SAT-05-C_T_L_N_AM" << hostileSettings
        << points(sat.record.FreqValues) << points(sat.record.LevelValues) << referenceColumn
        << "Memory 05 C T L N\u00c3AM<&, 2026-12-22 16:55:00+01:00"
        << QStringList{
               "Trace: Memory 05 C T L N\u00c3AM<&, 2026-12-22 16:55:00+01:00 | 'SAT-05-C_T_L_N_AM'!$A$15:$A$262 | "
               "'SAT-05-C_T_L_N_AM'!$B$15:$B$262",
               "Reference: Memory 05 C T L N\u00c3AM<&, 2026-06-01 09:05:00+02:00 | 'SAT-05-C_T_L_N_AM'!$A$15:$A$262 | "
               "'SAT-05-C_T_L_N_AM'!$C$15:$C$262"};

    // A TV record has no name here, so both the sheet and the title go by the position alone.
    // Seven settings put the header on row 9 and the numbers on rows 10 to 257.
    const protocol::TvView tv = tvView(3);
    QTest::newRow("TV") << files::recordData(tv) << "TV-03"
                        << Settings{{"mode", "s", "TV", ""},
                                    {"memory position", "s", "03", ""},
                                    {"attenuation", "n", "10", "dB"},
                                    {"span", "n", "8", "MHz"},
                                    {"VBW", "n", "10", "kHz"},
                                    {"RBW", "n", "1", "MHz"},
                                    {"downloaded", "d", "2026-12-22T16:55:00", "+01:00"}}
                        << points(tv.record.FreqValues) << points(tv.record.LevelValues)
                        << QList<std::optional<double>>() << "Memory 03, 2026-12-22 16:55:00+01:00"
                        << QStringList{
                               "Memory 03, 2026-12-22 16:55:00+01:00 | 'TV-03'!$A$10:$A$257 | 'TV-03'!$B$10:$B$257"};
}

// Checks one sheet from top to bottom: settings, header, numbers, then the total count of cells,
// and last the chart.
void TestWorkbook::recordSheet()
{
    QFETCH(files::RecordData, data);
    QFETCH(QString, sheet);
    QFETCH(Settings, settings);
    QFETCH(QList<std::optional<double>>, freqs);
    QFETCH(QList<std::optional<double>>, levels);
    QFETCH(QList<std::optional<double>>, reference);
    QFETCH(QString, title);
    QFETCH(QStringList, series);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.xlsx");
    // The returned optional holds a message when writing failed and is empty on success.
    const std::optional<QString> failure = files::writeWorkbook(path, data);
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const WorkbookReader book(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheetNames(), QStringList{sheet});

    const WorkbookReader::Cells cells = book.cells(sheet);
    // Collected first and compared as a whole, so that a failure reports the list instead of a
    // single cell. A surplus row would escape this loop, but not the count of cells further down.
    Settings read;
    qsizetype besides = 0;
    for (int row = 1; row <= settings.size(); ++row) {
        const WorkbookReader::Cell value = cells.value({row, 2});
        // A time is a date cell that shows its seconds.
        if (value.type == "d")
            QCOMPARE(value.format, QString("yyyy-mm-dd hh:mm:ss"));
        // What stands in the third column is optional, so it is counted here for the total: in the
        // plain SAT sheet that is one V, four MHz and one offset, 6 in all.
        const bool beside = cells.contains({row, 3});
        besides += beside;
        // A number goes through a double and QString::number, which writes 11550 without a group
        // separator and ignores the locale, so it can be compared with the expected text.
        read << QStringList{text(cells, row, 1), value.type,
                            value.type == "n" ? QString::number(value.value.toDouble()) : value.value.toString(),
                            beside ? text(cells, row, 3) : QString()};
    }
    QCOMPARE(read, settings);
    // The values' column shows a time's 19 characters, which a narrower one shows as "###".
    const std::optional<double> valueWidth = book.columnWidth(sheet, "B");
    QVERIFY2(valueWidth && *valueWidth >= 19, qPrintable(QString::number(valueWidth.value_or(0))));
    // One blank row parts the settings from the header: 10 settings end on row 10 and the header
    // stands on row 12.
    const int header = int(settings.size()) + 2;
    QStringList columns{"frequency_mhz", "level_dbuv"};
    if (!reference.isEmpty())
        columns << "reference_dbuv";
    // Three columns are looked at even when two are expected, so a reference header in a sheet
    // without a reference makes the lists differ.
    QStringList readColumns;
    for (int column = 1; column <= 3; ++column) {
        if (cells.contains({header, column}))
            readColumns << text(cells, header, column);
    }
    QCOMPARE(readColumns, columns);
    QCOMPARE(numbers(cells, header + 1, 248, 1), freqs);
    QCOMPARE(numbers(cells, header + 1, 248, 2), levels);
    // Without a reference the third column has to be blank all the way down, hence the list of 248
    // empty values.
    QCOMPARE(numbers(cells, header + 1, 248, 3), reference.isEmpty() ? QList<std::optional<double>>(248) : reference);
    // Every level shows its tenth, a whole one too.
    for (int row = header + 1; row <= header + 248; ++row) {
        // Levels and reference levels are checked, the frequencies in column 1 are not. The blank
        // cells around the reference are passed over.
        for (int column : {2, 3}) {
            if (cells.contains({row, column}))
                QCOMPARE(cells.value({row, column}).format, QString("0.0"));
        }
    }
    // Nothing else: two cells per setting and what stands beside them, the header, and the numbers.
    const qsizetype referenceCells = std::count_if(reference.begin(), reference.end(), [](auto v) { return bool(v); });
    // For the plain SAT sheet this is 20 + 6 + 2 + 496 + 0 = 524 cells; with the reference it is
    // 24 + 7 + 3 + 496 + 120 = 650.
    QCOMPARE(cells.size(), 2 * settings.size() + besides + columns.size() + 2 * 248 + referenceCells);

    const QJsonArray charts = book.charts(sheet);
    QCOMPARE(charts.size(), 1);
    const QJsonObject chart = charts[0].toObject();
    QCOMPARE(chart["kind"].toString(), QString("scatterChart"));
    QCOMPARE(chart["title"].toString(), title);
    // A lone series is already named by the chart's title, so a legend is expected only beside a
    // second one.
    QCOMPARE(chart["legend"].toBool(), series.size() > 1);
    QStringList readSeries;
    for (const QJsonValue s : chart["series"].toArray()) {
        readSeries << s["name"].toString() + " | " + s["x"].toString() + " | " + s["y"].toString();
    }
    QCOMPARE(readSeries, series);
    const QJsonObject x = chart["x"].toObject();
    QCOMPARE(x["title"].toString(), QString("Frequency (MHz)"));
    // The axis has to span exactly the record's own frequencies. Both ends are dereferenced, so a
    // data row needs a value at its first and last point.
    QCOMPARE(x["min"].toDouble(), *freqs.first());
    QCOMPARE(x["max"].toDouble(), *freqs.last());
    QCOMPARE(chart["y"].toObject()["title"].toString(), QString("Level (dB\u00b5V)"));
    QCOMPARE(book.cellsUnderCharts(sheet), QStringList());
}

// Checks the index sheet and one sheet per record in a single workbook.
void TestWorkbook::archiveWorkbook()
{
    const QList<protocol::SatView> views{satView(5), satView(7)};
    QList<files::ArchiveEntry> entries;
    QList<files::RecordData> records;
    for (const protocol::SatView &view : views) {
        // Entries and records are appended together, so that item i of both lists belongs to the
        // same position.
        entries << entryOf(view, QString::fromLatin1(view.record.MemoryName.data()));
        records << files::recordData(view);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("archive.xlsx");
    // The event loop goes on while the workbook is built.
    int ticks = 0;
    // A timer of 0 ms fires whenever the event loop has nothing else to do. Nothing between its
    // start and its stop runs the loop except the writing itself, so a count above zero shows that
    // events were handled during it.
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(0);
    const std::optional<QString> failure = files::writeArchiveWorkbook(path, entries, records);
    tick.stop();
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    QVERIFY(ticks > 0);
    const WorkbookReader book(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheetNames(), (QStringList{"index", "SAT-05-HOTBIRD_H", "SAT-07-EUTELSAT_9E"}));

    const WorkbookReader::Cells index = book.cells("index");
    // A header row and two positions, with five columns each.
    QCOMPARE(index.size(), 3 * 5);
    QStringList header;
    for (int column = 1; column <= 5; ++column)
        header << text(index, 1, column);
    QCOMPARE(header, (QStringList{"position", "name", "record_file", "csv_file", "picture_file"}));
    // The position is stored as the number 5, and the format "00" shows it as 05; a text cell
    // would fail the type check.
    QCOMPARE(index.value({2, 1}).type, QString("n"));
    QCOMPARE(index.value({2, 1}).value.toDouble(), 5.0);
    QCOMPARE(index.value({2, 1}).format, QString("00"));
    QCOMPARE(index.value({3, 1}).value.toDouble(), 7.0);
    QCOMPARE(
        (QStringList{text(index, 3, 2), text(index, 3, 3), text(index, 3, 4), text(index, 3, 5)}),
        (QStringList{"EUTELSAT 9E", "SAT-07-EUTELSAT_9E.qcrec", "SAT-07-EUTELSAT_9E.csv", "SAT-07-EUTELSAT_9E.svg"}));
    QCOMPARE(text(index, 2, 2), QString("HOTBIRD H"));

    // Each position's sheet holds its own record, and its chart points at its own cells.
    for (qsizetype i = 0; i < views.size(); ++i) {
        // The index is the first sheet, so the record at i has its sheet at i + 1. The comparison
        // of the sheet names above has already settled that there are three.
        const QString sheet = book.sheetNames().value(i + 1);
        const WorkbookReader::Cells cells = book.cells(sheet);
        QCOMPARE(text(cells, 2, 2), QString::number(views[i].memoryNumber).rightJustified(2, u'0'));
        // Neither record has a reference, so both have ten settings and their numbers start at row
        // 13.
        QCOMPARE(numbers(cells, 13, 248, 1), points(views[i].record.FreqValues));
        QCOMPARE(numbers(cells, 13, 248, 2), points(views[i].record.LevelValues));
        const QJsonArray series = book.charts(sheet).at(0).toObject()["series"].toArray();
        QCOMPARE(series.size(), 1);
        // The sheet's own name has to appear in the range; a chart copied from the first record
        // would still point at SAT-05-HOTBIRD_H.
        QCOMPARE(series[0]["y"].toString(), "'" + sheet + "'!$B$13:$B$260");
    }
}

void TestWorkbook::archiveIndexPrints_data()
{
    QTest::addColumn<bool>("sat");
    QTest::newRow("SAT names") << true;
    QTest::newRow("TV captions") << false;
}

// The index prints on one page width, landscape, its header row on every page,
// and no name or file name is cut short on screen or on paper.
void TestWorkbook::archiveIndexPrints()
{
    // SAT entries are named by the memory name in the record, TV entries by the view's caption.
    QFETCH(bool, sat);
    QList<files::ArchiveEntry> entries;
    if (sat) {
        for (const int position : {5, 7, 12}) {
            const protocol::SatView view = satView(position);
            entries << entryOf(view, QString::fromLatin1(view.record.MemoryName.data()));
        }
    } else {
        for (const int position : {3, 10, 61}) {
            const protocol::TvView view = tvView(position);
            entries << entryOf(view, view.caption);
        }
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("archive.xlsx");
    // No records are passed: the index is built from the entries, and it is the one sheet examined
    // here.
    const std::optional<QString> failure = files::writeArchiveWorkbook(path, entries, {});
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const WorkbookReader book(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));

    const QJsonObject print = book.printSetup("index");
    QCOMPARE(print["orientation"].toString(), QString("landscape"));
    QCOMPARE(print["fitToPage"].toBool(), true);
    // The fallback of -1 tells a missing setting from a stored one. For the height this matters,
    // since 0 is the expected value: one page wide, with as many pages down as the rows need.
    QCOMPARE(print["fitToWidth"].toInt(-1), 1);
    QCOMPARE(print["fitToHeight"].toInt(-1), 0);
    QCOMPARE(print["titleRows"].toString(), QString("$1:$1"));

    // A width counts digits: each column takes at least one per character of its longest text.
    const WorkbookReader::Cells index = book.cells("index");
    // Column 1 holds the position's number and is left out; the names and the three file names are
    // in columns 2 to 5.
    for (int column = 2; column <= 5; ++column) {
        // The header row counts as well, since its text can be longer than a short name.
        // SAT-07-EUTELSAT_9E.qcrec, for instance, demands a width of at least 24 in column 3.
        qsizetype longest = 0;
        for (int row = 1; row <= entries.size() + 1; ++row)
            longest = std::max(longest, text(index, row, column).size());
        // Turns the column's number into its letter, 2 into B and 5 into E.
        const QString letter(QChar(u'A' + column - 1));
        const std::optional<double> width = book.columnWidth("index", letter);
        QVERIFY2(
            width && *width >= double(longest),
            qPrintable(QString("column %1: %2 for %3 characters").arg(letter).arg(width.value_or(0)).arg(longest)));
    }
}

// Runs under a QCoreApplication without a GUI, so no display is needed, yet there is an event loop
// for the timer in archiveWorkbook.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
