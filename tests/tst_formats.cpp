/*
 * Checks the CSV text and base name made from a memory view, and the write that puts bytes on
 * disk. Each _data slot makes rows of input and expected output, and the slot of the same name
 * fetches one row per run. The views come from satView() and tvView(), with single fields changed
 * where a row needs a special value. Berlin time is set once, the default locale around each run.
 */
#include "files/csv.h"
#include "files/names.h"
#include "files/safewrite.h"
#include "protocol/views.h"
#include "sim/memory.h"
#include "support/berlintime.h"
#include "support/simviews.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {
// The field is cleared first, so a name shorter than 12 bytes ends in zeros and nothing of the
// default name shows behind it; a longer one is cut at 12.
protocol::SatView namedSatView(const QByteArray &name)
{
    protocol::SatView view = satView(5);
    view.record.MemoryName.fill(0);
    std::memcpy(view.record.MemoryName.data(), name.constData(), size_t(std::min<qsizetype>(name.size(), 12)));
    return view;
}

// A record holds 250 values, but the CSV has rows for just the first 248, so the last two must
// stay out of the expected columns.
QList<double> firstPoints(const std::array<double, 250> &values)
{
    return QList<double>(values.begin(), values.begin() + 248);
}
}

class TestFormats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void csvHoldsSettingsAndDecodedValues_data();
    void csvHoldsSettingsAndDecodedValues();
    void namesReplaceUnsafeCharacters_data();
    void namesReplaceUnsafeCharacters();
    void writeIsWholeOrLeavesNothing_data();
    void writeIsWholeOrLeavesNothing();
};

// The expected download times end in +01:00, so the zone must be fixed before the _data slots
// build their CSVs; Qt Test runs this slot ahead of them.
void TestFormats::initTestCase()
{
    useBerlinTime();
}

void TestFormats::init()
{
    // A comma for the decimal point: the files must not follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestFormats::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestFormats::csvHoldsSettingsAndDecodedValues_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QList<double>>("freqs");
    QTest::addColumn<QList<double>>("levels");

    const protocol::SatView sat = satView(5);
    const QStringList satSettings{"# mode: SAT",         "# memory position: 05",
                                  "# name: HOTBIRD H",   "# LNB: 13 V",
                                  "# 22 kHz tone: on",   "# start: 11550 MHz",
                                  "# stop: 12750 MHz",   "# span: 1200 MHz",
                                  "# offset: 10600 MHz", "# downloaded: 2026-12-22 16:55:00+01:00"};
    QTest::newRow("SAT") << files::csv(sat) << satSettings << firstPoints(sat.record.FreqValues)
                         << firstPoints(sat.record.LevelValues);
    // A time read back from a record file keeps the offset it was written in; the CSV gives it in local time.
    protocol::SatView utc = sat;
    // The same instant, 15:55 in UTC, must still be written as 16:55:00+01:00, so the row reuses
    // satSettings.
    utc.downloaded = sat.downloaded.toUTC();
    QTest::newRow("SAT, downloaded in UTC")
        << files::csv(utc) << satSettings << firstPoints(sat.record.FreqValues) << firstPoints(sat.record.LevelValues);
    // Values far beyond the usual: no exponent, and every digit kept.
    protocol::SatView wide = sat;
    // The sum is 2147494247: formatted to six significant digits it would read 2.14749e+09 and
    // fail the test's check for an 'e'.
    wide.record.FreqValues[0] = 2147483647.0 + 10600;
    wide.record.LevelValues[0] = -3276.8;
    // Index 247 is the last that firstPoints() keeps, so this value ends up in the table's last
    // row.
    wide.record.FreqValues[247] = 0.05;
    QTest::newRow("SAT, wide values") << files::csv(wide) << satSettings << firstPoints(wide.record.FreqValues)
                                      << firstPoints(wide.record.LevelValues);
    const protocol::TvView tv = tvView(3);
    QTest::newRow("TV") << files::csv(tv)
                        << QStringList{"# mode: TV",
                                       "# memory position: 03",
                                       "# attenuation: 10 dB",
                                       "# span: 8 MHz",
                                       "# VBW: 10 kHz",
                                       "# RBW: 1 MHz",
                                       "# downloaded: 2026-12-22 16:55:00+01:00"}
                        << firstPoints(tv.record.FreqValues) << firstPoints(tv.record.LevelValues);
    protocol::TvView narrow = tv;
    // A float 0.1 widened to double is about 0.1000000015, so printing every digit of the widened
    // value would not give 0.1 MHz.
    narrow.record.Span = 0.1f;
    QTest::newRow("TV, fractional span") << files::csv(narrow)
                                         << QStringList{"# mode: TV",
                                                        "# memory position: 03",
                                                        "# attenuation: 10 dB",
                                                        "# span: 0.1 MHz",
                                                        "# VBW: 10 kHz",
                                                        "# RBW: 1 MHz",
                                                        "# downloaded: 2026-12-22 16:55:00+01:00"}
                                         << firstPoints(tv.record.FreqValues) << firstPoints(tv.record.LevelValues);
}

// Takes the text apart from the top: settings, column header, then rows. The cells are read back
// as numbers, so the number of decimals is left open: 12150 and 12150.0 both pass.
void TestFormats::csvHoldsSettingsAndDecodedValues()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, settings);
    QFETCH(QList<double>, freqs);
    QFETCH(QList<double>, levels);

    QVERIFY(csv.endsWith('\n'));
    const QStringList lines = QString::fromUtf8(csv).split(u'\n');
    QCOMPARE(lines.mid(0, settings.size()), settings);
    QCOMPARE(lines.value(settings.size()), QStringLiteral("frequency_mhz,level_dbuv"));
    // The final line break makes split() add an empty last string, so the header and that string
    // are taken off as well: for SAT 260 - 10 - 2 = 248.
    const QStringList rows = lines.mid(settings.size() + 1, lines.size() - settings.size() - 2);
    QCOMPARE(rows.size(), 248);
    QList<double> readFreqs, readLevels;
    for (const QString &row : rows) {
        const QStringList cells = row.split(u',');
        QCOMPARE(cells.size(), 2);
        QVERIFY2(!row.contains(u'e'), qPrintable(row));
        bool freqOk = false, levelOk = false;
        // The C locale is named because init() has made German the default, where the decimal sign
        // is a comma.
        readFreqs << QLocale::c().toDouble(cells[0], &freqOk);
        readLevels << QLocale::c().toDouble(cells[1], &levelOk);
        QVERIFY2(freqOk && levelOk, qPrintable(row));
    }
    QCOMPARE(readFreqs, freqs);
    QCOMPARE(readLevels, levels);
}

void TestFormats::namesReplaceUnsafeCharacters_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("nameLine");

    QTest::newRow("plain") << QByteArray("HOTBIRD") << "SAT-05-HOTBIRD" << "# name: HOTBIRD";
    QTest::newRow("space and dot") << QByteArray("ASTRA 19.2E") << "SAT-05-ASTRA_19_2E" << "# name: ASTRA 19.2E";
    QTest::newRow("dash kept") << QByteArray("C-BAND") << "SAT-05-C-BAND" << "# name: C-BAND";
    // A run of unsafe characters gives one underscore, and those at either end give none, so the
    // leading dots and slash vanish. The name line keeps the text as it is.
    QTest::newRow("path characters") << QByteArray("../a/b\\c:*?") << "SAT-05-a_b_c" << "# name: ../a/b\\c:*?";
    // The bytes are Latin-1, 0xE9 being é. The CSV carries the letter in UTF-8; the base name
    // replaces the first and drops the last.
    QTest::newRow("not ASCII") << QByteArray("T\xe9l\xe9") << "SAT-05-T_l" << QStringLiteral("# name: T\u00e9l\u00e9");
    // In the name line each control character becomes a space, two for the \r\n, since a real line
    // break would split the setting. The base name folds the pair into one underscore.
    QTest::newRow("line breaks") << QByteArray("A\r\nB\tC") << "SAT-05-A_B_C" << "# name: A  B C";
    // Quoted whole as one CSV field, so that a spreadsheet keeps the line in one cell.
    QTest::newRow("comma") << QByteArray("SES, 5E") << "SAT-05-SES_5E" << "\"# name: SES, 5E\"";
    QTest::newRow("quotes") << QByteArray("SES \"5\"") << "SAT-05-SES_5" << "\"# name: SES \"\"5\"\"\"";
    QTest::newRow("blank") << QByteArray("   ") << "SAT-05" << "# name: ";
    QTest::newRow("none") << QByteArray() << "SAT-05" << "# name: ";
}

void TestFormats::namesReplaceUnsafeCharacters()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, baseName);
    QFETCH(QString, nameLine);

    const protocol::SatView view = namedSatView(name);
    QCOMPARE(files::baseName(view), baseName);
    QCOMPARE(QString::fromUtf8(files::csv(view)).split(u'\n').value(2), nameLine);
    QCOMPARE(files::baseName(tvView(3)), QStringLiteral("TV-03"));
}

void TestFormats::writeIsWholeOrLeavesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("written");

    QTest::newRow("new file") << "data.csv" << true;
    QTest::newRow("existing file replaced") << "old.csv" << true;
    QTest::newRow("missing folder") << "missing/data.csv" << false;
    QTest::newRow("path is a folder") << "folder" << false;
}

// writeWhole() returns an error text, or nothing once the file is written, so !error is compared
// with the expected flag. Whatever the outcome, the folder's listing may differ from before only
// by a new target.
void TestFormats::writeIsWholeOrLeavesNothing()
{
    QFETCH(QString, target);
    QFETCH(bool, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile old(dir.filePath(QStringLiteral("old.csv")));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier contents, longer than the new ones\n") > 0);
    old.close();
    // Hidden entries count too, so a temporary file left behind under a dot name would be found.
    const auto entries
        = [&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    QStringList expected = entries();

    const QByteArray bytes = files::csv(tvView(3));
    const std::optional<QString> error = files::writeWhole(dir.filePath(target), bytes);
    QCOMPARE(!error, written);

    if (written) {
        QFile file(dir.filePath(target));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        if (!expected.contains(target))
            expected << target;
        // entryList() sorts by name, so an appended target must move into place: data.csv comes
        // before folder and old.csv.
        expected.sort();
    } else {
        QVERIFY(!error->isEmpty());
        // entries() lists the top level alone, so a file left inside the folder needs a check of
        // its own.
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
    }
    QCOMPARE(entries(), expected);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
