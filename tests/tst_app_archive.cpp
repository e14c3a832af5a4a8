#include "files/names.h"
#include "files/recordfile.h"
#include "protocol/readingtext.h"
#include "protocol/record.h"
#include "support/apptest.h"
#include "support/archiverun.h"
#include "support/chartmenu.h"
#include "support/picturecompare.h"
#include "support/smalldisk.h"
#include "support/svgread.h"
#include "support/systemreasons.h"
#include "support/workbookreader.h"
#include "windows/filedialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers that need
// the file to exist must check for content themselves.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are included so that a leftover temporary file shows up too. The order
// is by name with capitals first, so "SAT-00..." comes before "archive.xlsx".
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// One row of a CSV file, with quoted fields.
QStringList csvRow(const QString &line)
{
    // Starting with one empty field means that each comma only has to open the next one: "a,,b"
    // gives three fields, and an empty line gives one.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes a doubled quote stands for one literal quote, so this test must come
        // before the one that ends the quoting. The field "SES ""5"", 5E" is read as SES "5", 5E,
        // with its comma kept.
        if (c == u'"' && quoted && i + 1 < line.size() && line[i + 1] == u'"')
            fields.last() += line[++i];
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

// The bytes are cut into lines before quotes are looked at, so a quoted field must not hold a line
// break. Empty lines are dropped, and with them the empty piece after the last newline, so the
// size is the number of rows including the heading.
QList<QStringList> csvRows(const QByteArray &bytes)
{
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
        rows << csvRow(line);
    return rows;
}

// The top of an SVG picture, as large as the chart, drawn as Qt draws it.
QImage chartPart(const QByteArray &svg, QSize chartSize)
{
    // The image takes the size of the view box, so one SVG unit becomes one pixel and the chart's
    // size can be used directly as the cut. The fill is needed because a new QImage holds
    // undefined pixels, which would make equal pictures differ.
    QSvgRenderer renderer(svg);
    QImage image(renderer.viewBox().size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();
    return image.copy(QRect(QPoint(), chartSize));
}

// Texts with the time of a download taken out, as a legend or a document writes it.
QStringList timeless(QStringList texts)
{
    static const QRegularExpression time(QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d(:\d\d[+-]\d\d:\d\d)?)"));
    for (QString &text : texts)
        text.replace(time, QStringLiteral("<time>"));
    return texts;
}

}

// Saving every listed position in one step, against the simulated instrument.
class TestAppArchive : public QObject
{
    Q_OBJECT

    using During = std::function<void(QProgressDialog *)>;

    // The short-switch settings with pacing turned on, used by the tests that step in while a
    // record is being read.
    static sim::Config paced()
    {
        sim::Config c = AppRig::shortSwitch();
        c.paced = true;
        return c;
    }

    // The position as the list shows it, with its leading zero, such as "05". The row counts from
    // 0 and is not the position: row 3 of the SAT list is position 05.
    static QString listed(AppRig &rig, int i) { return child<QComboBox>(rig.form1.get(), "ComboBox1")->itemText(i); }

    // Fetches the record from the simulator's memory, not from what the application received, so
    // it can serve as an independent expectation.
    static QByteArray simRecord(AppRig &rig, sim::Mode mode, int position)
    {
        QByteArray text;
        rig.instrument->withEngine([&](sim::Engine &e) { text = e.memory(mode).record(position); });
        return text;
    }

    static Watched archive(AppRig &rig, const During &during = {}) { return runArchive(*rig.form1, during); }

    // SAT chosen on a line at its rate, and an empty folder to archive into.
    struct PacedSat
    {
        PacedSat()
        {
            rig.chooseSat();
            rig.dialogs.folder = parent.path();
        }
        AppRig rig{shortSwitchTimings(), paced()};
        QTemporaryDir parent;
    };

    // The record listed second read into the chart window of the mode chosen, and
    // taken as its reference with "Set As Reference"; the window's chart.
    static chart::Tsp_XYPlot *referenceShown(AppRig &rig, bool sat)
    {
        child<QComboBox>(rig.form1.get(), "ComboBox1")->setCurrentIndex(1);
        rig.form1->ComboBox1Change();
        chart::Tsp_XYPlot *chart = sat ? child<chart::Tsp_XYPlot>(rig.form2.get(), "sp_XYPlotSpec")
                                       : child<chart::Tsp_XYPlot>(rig.form4.get(), "sp_XYPlotSpec1");
        if (QMenu *menu = rightClickMenu(chart, chart->fieldRect().center()))
            choose(menu, "Set As Reference");
        return chart;
    }

    // The one folder the archive made in `parent`, given what was there before.
    static QString newFolder(const QString &parent, const QStringList &before)
    {
        // An empty string means that there is no new entry or more than one. Callbacks rely on
        // this to poll until the folder appears, and tests rely on it to notice a second folder.
        QStringList made = entries(parent);
        for (const QString &e : before)
            made.removeAll(e);
        return made.size() == 1 ? QDir(parent).filePath(made.first()) : QString();
    }

    // A failed check in a helper like this one marks the test as failed but returns only from the
    // helper, so the calling test runs on.
    static void verifyRestored(AppRig &rig)
    {
        windows::TForm1 &f = *rig.form1;
        QVERIFY(f.isEnabled());
        QCOMPARE(f.status(), QString());
        QVERIFY(child<QComboBox>(&f, "ComboBox1")->isEnabled());
        // Focus may come back only after further events have been handled, so this check retries
        // while the others look once.
        QTRY_VERIFY(child<QComboBox>(&f, "ComboBox1")->hasFocus());
        QVERIFY(f.saveAllAction()->isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The index lists `count` positions from the start of the list, each with
    // complete files: the record as the instrument sent it and the CSV of its
    // values; archive.xlsx lists the same in its index sheet and holds the
    // same values in a sheet for each, unless `workbook` says it could not be written.
    static void verifySaved(AppRig &rig, const QString &folder, bool sat, int count, bool workbook = true)
    {
        const QList<QStringList> index = csvRows(readAll(QDir(folder).filePath("index.csv")));
        // The extra row is the heading, which is why position i is found in index[i + 1]. The size
        // is checked first because the loop reads the rows without further tests.
        QCOMPARE(index.size(), count + 1);
        QCOMPARE(index[0], (QStringList{"position", "name", "record_file", "csv_file", "picture_file"}));
        QStringList expectedFiles{"index.csv"};
        QStringList sheets{"index"};
        const WorkbookReader book(QDir(folder).filePath("archive.xlsx"));
        const WorkbookReader::Cells bookIndex = book.cells("index");
        // When no workbook is expected, its name stays out of the expected files, so the exact
        // folder comparison at the end also proves that no partial archive.xlsx was left.
        if (workbook) {
            expectedFiles << "archive.xlsx";
            QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
            // Five columns in each row, heading included: two saved positions give 15 cells.
            QCOMPARE(bookIndex.size(), 5 * (count + 1));
        }
        for (int i = 0; i < count; ++i) {
            const QStringList &row = index[i + 1];
            QCOMPARE(row.size(), 5);
            QCOMPARE(row[0], listed(rig, i));
            const int position = row[0].toInt();
            const QByteArray sent = simRecord(rig, sat ? sim::Mode::Sat : sim::Mode::Tv, position);
            // Cuts off ".qcrec", which is six characters long. The three file names and the
            // workbook sheet all share what remains.
            const QString base = row[2].chopped(6);
            QVERIFY2(base.startsWith(QString(sat ? "SAT-" : "TV-") + row[0]), qPrintable(base));
            QCOMPARE(row.mid(2), (QStringList{base + ".qcrec", base + ".csv", base + ".svg"}));
            expectedFiles << row.mid(2);

            // The result is a variant, so a file that could not be read gives a null pointer below
            // and fails the test before anything is dereferenced.
            const files::RecordFileResult opened = files::readRecordFile(QDir(folder).filePath(row[2]));
            const auto *record = std::get_if<files::SavedRecord>(&opened);
            QVERIFY(record);
            QCOMPARE(record->mode, sat ? protocol::Mode::Sat : protocol::Mode::Tv);
            QCOMPARE(record->position, position);
            QCOMPARE(record->response, sent);

            // Both record types are reduced to these two arrays, so the checks of the CSV and of
            // the workbook below serve SAT and TV alike.
            std::array<double, protocol::TraceSize> freqs{}, levels{};
            if (sat) {
                const protocol::SatRecord decoded = protocol::decodeSatRecord(sent).value();
                // The name field is of fixed width, so its padding is trimmed before it is
                // compared with the index.
                QCOMPARE(row[1], QString::fromLatin1(decoded.MemoryName.data()).trimmed());
                freqs = decoded.FreqValues;
                levels = decoded.LevelValues;
            } else {
                const protocol::TvRecord decoded = protocol::decodeTvRecord(sent).value();
                QCOMPARE(row[1], protocol::tvCaption(position, decoded));
                freqs = decoded.FreqValues;
                levels = decoded.LevelValues;
            }
            QStringList lines = QString::fromUtf8(readAll(QDir(folder).filePath(row[3]))).split(u'\n');
            // The empty last piece proves that the file ends with a newline. Taking it off also
            // keeps it from being counted as a point.
            QCOMPARE(lines.takeLast(), QString());
            // Comment lines may themselves be quoted, as happens when their text contains a comma,
            // so both forms are removed. What is left is the column heading and 248 points.
            lines.removeIf([](const QString &l) { return l.startsWith("# ") || l.startsWith("\"# "); });
            QCOMPARE(lines.takeFirst(), QString("frequency_mhz,level_dbuv"));
            QCOMPARE(lines.size(), 248);
            for (int p = 0; p < 248; ++p) {
                const QStringList values = lines[p].split(u',');
                QCOMPARE(values.size(), 2);
                QCOMPARE(values[0].toDouble(), freqs[size_t(p)]);
                QCOMPARE(values[1].toDouble(), levels[size_t(p)]);
            }
            // Here only the start of the picture is checked; picturesAsTheWindowDrawsThem compares
            // its content.
            QVERIFY(readAll(QDir(folder).filePath(row[4])).startsWith("<?xml"));

            if (!workbook)
                continue;
            // Cells are addressed by row and column counted from 1, and row 1 is the heading, so
            // the first position stands in row 2.
            const WorkbookReader::Cell numbered = bookIndex.value({i + 2, 1});
            QCOMPARE(numbered.type, QString("n"));
            QCOMPARE(numbered.value.toDouble(), double(position));
            // The position is stored as a number, and this format gives it back its leading zero:
            // 5 is shown as 05.
            QCOMPARE(numbered.format, QString("00"));
            // The first column is numeric and was checked above, so the text from the CSV takes
            // its place here and only the other four cells are really compared.
            QCOMPARE((QStringList{row[0], text(bookIndex, i + 2, 2), text(bookIndex, i + 2, 3),
                                  text(bookIndex, i + 2, 4), text(bookIndex, i + 2, 5)}),
                     row);
            sheets << base;
            const WorkbookReader::Cells cells = book.cells(base);
            // The rows above the heading differ in number by mode. The 248 points therefore fill
            // rows 13 to 260 for SAT and 10 to 257 for TV.
            const int header = sat ? 12 : 9;
            QCOMPARE(text(cells, header, 1), QString("frequency_mhz"));
            QCOMPARE(numbers(cells, header + 1, 248, 1), points(freqs));
            QCOMPARE(numbers(cells, header + 1, 248, 2), points(levels));
        }
        // The order counts as well: the index sheet first, then one sheet for each position in the
        // order of the list.
        if (workbook)
            QCOMPARE(book.sheetNames(), sheets);
        // Sorted to match the order in which entries() lists the folder. The comparison is exact,
        // so a missing file fails it and so does a stray one.
        expectedFiles.sort();
        QCOMPARE(entries(folder), expectedFiles);
    }

    // For 2 of 8 this gives "Saved 2 of 8 SAT positions to" and the folder. Mode and folder are
    // filled in by one call, so a percent sign in the path is not taken for a placeholder.
    static QString summary(int saved, int of, const char *mode, const QString &folder)
    {
        return QString("Saved %1 of %2 %3 positions to %4").arg(saved).arg(of).arg(mode, folder);
    }

private slots:
    // Runs once before the tests, several of which compare system error texts such as "No space
    // left on device" word for word.
    void initTestCase() { systemReasonsInEnglish(); }
    void wholeDirectory_data()
    {
        // The positions are the ones the simulator holds, in list order. Other tests use their
        // counts, 8 for SAT and 5 for TV, as plain numbers, so a change to the simulated directory
        // has to be carried over there.
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QStringList>("positions");
        QTest::newRow("SAT") << true << QStringList{"00", "01", "02", "05", "07", "12", "33", "98"};
        QTest::newRow("TV") << false << QStringList{"00", "03", "04", "10", "61"};
    }

    void wholeDirectory()
    {
        QFETCH(bool, sat);
        QFETCH(QStringList, positions);
        AppRig rig;
        // A name that a CSV row has to quote.
        rig.instrument->withEngine([](sim::Engine &e) {
            sim::MemoryRecord &r = *e.memory(sim::Mode::Sat).positions[12];
            sim::putText(r.header, 80, 12, "SES \"5\", 5E");
        });
        sat ? rig.chooseSat() : rig.chooseTv();
        QCOMPARE(child<QComboBox>(rig.form1.get(), "ComboBox1")->count(), positions.size());
        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        const QDateTime started = QDateTime::currentDateTime();
        const Watched watched = archive(rig);
        const QDateTime ended = QDateTime::currentDateTime();

        QCOMPARE(rig.dialogs.asked.size(), 1);
        const QString folder = newFolder(parent.path(), {});
        QVERIFY(!folder.isEmpty());
        const QString name = QDir(folder).dirName();
        const QString mode = sat ? "SAT" : "TV";
        QVERIFY2(QRegularExpression("^" + mode + R"(-\d{4}-\d\d-\d\d-\d{6}$)").match(name).hasMatch(),
                 qPrintable(name));
        const QDateTime stamp = QDateTime::fromString(name.mid(mode.size() + 1), "yyyy-MM-dd-HHmmss");
        QVERIFY(stamp >= started.addMSecs(-1000) && stamp <= ended);

        QStringList labels;
        for (int i = 0; i < positions.size(); ++i)
            labels << QString("Reading memory %1 (%2 of %3)...").arg(positions[i]).arg(i + 1).arg(positions.size());
        QCOMPARE(watched.labels, labels);
        QVERIFY(!watched.mainWindowEnabled);
        QCOMPARE(rig.boxes.texts, QStringList{summary(positions.size(), positions.size(), sat ? "SAT" : "TV", folder)});
        verifyRestored(rig);
        verifySaved(rig, folder, sat, int(positions.size()));

        // The chart windows were left as they were: closed and empty.
        QVERIFY(rig.form2->isHidden() && rig.form4->isHidden());
        QCOMPARE(rig.satTrace().Count(), 0);
        QCOMPARE(rig.tvTrace().Count(), 0);
    }

    // With the chart window open on a record and its View settings changed,
    // each picture is what the window draws for that record, and the window
    // keeps what it showed.
    void picturesAsTheWindowDrawsThem_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::newRow("SAT") << true;
        QTest::newRow("TV") << false;
    }

    void picturesAsTheWindowDrawsThem()
    {
        QFETCH(bool, sat);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        sat ? rig.chooseSat() : rig.chooseTv();
        child<QComboBox>(&f, "ComboBox1")->setCurrentIndex(1);
        f.ComboBox1Change();
        QWidget *window = sat ? static_cast<QWidget *>(rig.form2.get()) : rig.form4.get();
        QVERIFY(window->isVisible());
        if (sat) {
            child<QAction>(window, "Grid1")->trigger();
            child<QAction>(window, "Thick1")->trigger();
        }
        const chart::Tsp_XYPlot *chart = sat ? child<chart::Tsp_XYPlot>(window, "sp_XYPlotSpec")
                                             : child<chart::Tsp_XYPlot>(window, "sp_XYPlotSpec1");
        const QByteArray shown = chart->svgPicture();
        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        archive(rig);

        const QString folder = newFolder(parent.path(), {});
        const QList<QStringList> index = csvRows(readAll(QDir(folder).filePath("index.csv")));
        QCOMPARE(index.size(), child<QComboBox>(&f, "ComboBox1")->count() + 1);
        QVERIFY(window->isVisible());
        QCOMPARE(chart->svgPicture(), shown);

        // The window's own "Save Picture As..." of the record it shows: the chart with its readout strip.
        QTemporaryDir saved;
        rig.dialogs.answers = {saved.filePath("window.svg")};
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        const QByteArray windowPicture = readAll(saved.filePath("window.svg"));
        QVERIFY(!windowPicture.isEmpty());

        // The archive's picture of that record is the window's: the same chart to the pixel and the same
        // readings under it, but for the time of the download the strip names.
        const QByteArray archived = readAll(QDir(folder).filePath(index[2][4]));
        QCOMPARE(chartPart(archived, chart->size()), chartPart(shown, chart->size()));
        QCOMPARE(timeless(readSvg(archived).textsOnly()), timeless(readSvg(windowPicture).textsOnly()));
        QVERIFY(readSvg(archived).textsOnly().contains(sat ? "Start: 11550 MHz" : "Attenuation: 10 dB"));
        const QByteArray other = readAll(QDir(folder).filePath(index[1][4]));
        QVERIFY(timeless(readSvg(other).textsOnly()) != timeless(readSvg(windowPicture).textsOnly()));
    }

    // An archive draws each position alone; the reference the chart window shows
    // goes into its pictures only when asked for.
    void referenceOnlyWhenAskedFor_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withReference");
        QTest::newRow("SAT") << true << "Save All Positions..." << false;
        QTest::newRow("SAT with reference") << true << "Save All Positions With Reference..." << true;
        QTest::newRow("TV") << false << "Save All Positions..." << false;
        QTest::newRow("TV with reference") << false << "Save All Positions With Reference..." << true;
    }

    void referenceOnlyWhenAskedFor()
    {
        QFETCH(bool, sat);
        QFETCH(QString, command);
        QFETCH(bool, withReference);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        sat ? rig.chooseSat() : rig.chooseTv();
        const chart::Tsp_XYPlot *chart = referenceShown(rig, sat);
        const protocol::ReferenceTrace *reference = sat ? rig.form2->reference() : rig.form4->reference();
        QVERIFY(reference);

        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QMenu *menu = rightClickMenu(child<QFrame>(&f, "Panel1"), QPoint(20, 120));
        QVERIFY(menu);
        choose(menu, command);
        const QString folder = newFolder(parent.path(), {});
        const QList<QStringList> index = csvRows(readAll(QDir(folder).filePath("index.csv")));
        QCOMPARE(index.size(), child<QComboBox>(&f, "ComboBox1")->count() + 1);

        // Every picture, and that of the record taken as the reference above all: its
        // legend and strip name the reference, and the reference's blue is drawn, only when asked for.
        for (qsizetype row = 1; row < index.size(); ++row) {
            const QByteArray picture = readAll(QDir(folder).filePath(index[row][4]));
            const QStringList texts = readSvg(picture).textsOnly();
            const bool named = std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) {
                return t.contains("Reference") || t.contains("Difference at marker");
            });
            const int blue = countColour(chartPart(picture, chart->size()), QRect(QPoint(), chart->size()),
                                         QColor(0x30, 0x90, 0xff));
            QCOMPARE(named, withReference);
            QCOMPARE(blue > 0, withReference);
            if (row == 2 && withReference) {
                QVERIFY(texts.contains("Reference: " + protocol::traceName(*reference, protocol::TextStyle::Document)));
                QVERIFY2(blue >= 20, qPrintable(QString::number(blue)));
            }
        }
        // The window keeps its reference.
        QCOMPARE(sat ? rig.form2->reference() : rig.form4->reference(), reference);
    }

    void cancelInTheMiddle()
    {
        PacedSat sat;
        AppRig &rig = sat.rig;
        bool clicked = false;
        archive(rig, [&](QProgressDialog *progress) {
            if (!progress || clicked || progress->labelText() != "Reading memory 02 (3 of 8)...")
                return;
            clicked = true;
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        });
        QVERIFY(clicked);
        const QString folder = newFolder(sat.parent.path(), {});
        // The read under way ends at once; the records read before it are saved.
        QCOMPARE(rig.boxes.texts, QStringList{summary(2, 8, "SAT", folder) + "\r\nCancelled before memory 02."});
        verifyRestored(rig);
        verifySaved(rig, folder, true, 2);
        QVERIFY(rig.form2->isHidden());
    }

    // A read that is failing does not hold Cancel up behind its attempts.
    void cancelWhileAReadFails_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::newRow("SAT") << true;
        QTest::newRow("TV") << false;
    }

    void cancelWhileAReadFails()
    {
        QFETCH(bool, sat);
        AppRig rig(shortSwitchTimings(), paced());
        sat ? rig.chooseSat() : rig.chooseTv();
        const QString second = listed(rig, 1);
        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        QElapsedTimer sinceCommand;
        QElapsedTimer sinceClick;
        const QByteArray command = "MS" + second.toLatin1();
        archive(rig, [&](QProgressDialog *progress) {
            // Silent from the second position's command on: its first attempt
            // fails after 1.1 s, and the next waits for a quiet line.
            if (!sinceCommand.isValid() && rig.instrument->received().contains(command)) {
                rig.setFaults([](sim::Faults &x) { x.silent = true; });
                sinceCommand.start();
            }
            if (progress && !sinceClick.isValid() && sinceCommand.isValid() && sinceCommand.elapsed() >= 2000) {
                sinceClick.start();
                QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
            }
        });
        QVERIFY(sinceClick.isValid());
        // Within a tick of the TV profile's 1000 ms drain at the most, and no further attempt.
        QVERIFY2(sinceClick.elapsed() < 1000, qPrintable(QString::number(sinceClick.elapsed())));
        QCOMPARE(rig.instrument->received().count(command), 1);
        const QString folder = newFolder(parent.path(), {});
        QCOMPARE(rig.boxes.texts,
                 QStringList{summary(1, sat ? 8 : 5, sat ? "SAT" : "TV", folder) + "\r\nCancelled before memory "
                             + second + "."});
        verifyRestored(rig);
        verifySaved(rig, folder, sat, 1);
    }

    void failureInTheMiddle_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("saved");
        QTest::addColumn<QString>("ending");
        // The first position that the archive, having stopped, no longer asks for.
        QTest::addColumn<QByteArray>("notAsked");
        // Positions 00 and 01 are saved and 02 fails. The list continues with 05, so "MS05" is the
        // first command that must not be sent.
        QTest::newRow("instrument falls silent") << "silent" << 2 << "Reading memory 02 failed." << QByteArray("MS05");
        QTest::newRow("record that does not decode")
            << "garbage" << 2 << "Reading memory 02 failed." << QByteArray("MS05");
        // Found when the files of 00 are written, which happens while 01 is read.
        QTest::newRow("file that cannot be written")
            << "blocked" << 0 << "Cannot write %1/SAT-00-ASTRA_19E.csv: " << QByteArray("MS02");
        // The expected text is the same as in the row above, because it covers only the first
        // failure. The lines about the index and the workbook are checked separately.
        QTest::newRow("index and workbook that cannot be written either")
            << "blocked index" << 0 << "Cannot write %1/SAT-00-ASTRA_19E.csv: " << QByteArray("MS02");
    }

    void failureInTheMiddle()
    {
        QFETCH(QString, fault);
        QFETCH(int, saved);
        QFETCH(QString, ending);
        QFETCH(QByteArray, notAsked);
        AppRig rig(shortSwitchTimings(), paced());
        if (fault == "garbage") {
            rig.instrument->withEngine(
                [](sim::Engine &e) { e.memory(sim::Mode::Sat).positions[2]->rawText = QByteArray(2919, 'x'); });
        }
        rig.chooseSat();
        QTemporaryDir parent;
        rig.dialogs.folder = parent.path();
        bool faulted = false;
        archive(rig, [&](QProgressDialog *) {
            if (faulted)
                return;
            if (fault == "silent" && rig.instrument->received().contains("MS01\r")) {
                // Record 01 is answered already; from now on nothing is.
                rig.setFaults([](sim::Faults &x) { x.silent = true; });
                faulted = true;
            } else if (fault.startsWith("blocked")) {
                const QString folder = newFolder(parent.path(), {});
                faulted = !folder.isEmpty() && QDir(folder).mkdir("SAT-00-ASTRA_19E.csv")
                    && (fault == "blocked" || (QDir(folder).mkdir("index.csv") && QDir(folder).mkdir("archive.xlsx")));
            }
        });
        const QString folder = newFolder(parent.path(), {});
        QVERIFY(!folder.isEmpty());
        QStringList expected;
        if (!fault.startsWith("blocked"))
            expected << "ERROR Reading SAT-mode.";
        const QString start = summary(saved, 8, "SAT", folder) + "\r\n" + ending.arg(folder);
        QCOMPARE(rig.boxes.texts.size(), expected.size() + 1);
        QCOMPARE(rig.boxes.texts.mid(0, expected.size()), expected);
        QVERIFY2(rig.boxes.texts.last().startsWith(start), qPrintable(rig.boxes.texts.last()));
        verifyRestored(rig);
        QVERIFY(!rig.instrument->received().contains(notAsked));
        if (fault.startsWith("blocked")) {
            // Nothing of the failed position is left beside the test's folder in
            // the way, nothing after it was written, and the index lists nothing.
            QCOMPARE(entries(folder), (QStringList{"SAT-00-ASTRA_19E.csv", "archive.xlsx", "index.csv"}));
            const QStringList lines = rig.boxes.texts.last().split("\r\n");
            QCOMPARE(lines.size(), fault == "blocked" ? 2 : 4);
            QVERIFY(lines[1].size() > ending.arg(folder).size());
            if (fault == "blocked") {
                QCOMPARE(csvRows(readAll(QDir(folder).filePath("index.csv"))).size(), 1);
                const WorkbookReader book(QDir(folder).filePath("archive.xlsx"));
                QCOMPARE(book.sheetNames(), QStringList{"index"});
                QCOMPARE(book.cells("index").size(), 5);
            } else {
                QVERIFY2(lines[2].startsWith("Cannot write " + folder + "/index.csv: "), qPrintable(lines[2]));
                QVERIFY2(lines[3].startsWith("Cannot write " + folder + "/archive.xlsx: "), qPrintable(lines[3]));
            }
        } else {
            verifySaved(rig, folder, true, saved);
        }
    }

    // The disk fills up while the second position is written: its record and
    // CSV fit, its picture does not; nor does archive.xlsx, where index.csv does.
    // The meter answers the last position's command, at its terminator and
    // of the right length, with a record it was never asked for, and with its
    // own answer 1.5 s later, when the archive has ended: after the summary a
    // box names the records of the archive that may be other positions', all
    // of those saved in the 30 s before the own answer came.
    void recordsInDoubtAfterTheSummary()
    {
        PacedSat sat;
        AppRig &rig = sat.rig;
        bool faulted = false;
        archive(rig, [&](QProgressDialog *) {
            if (faulted || !rig.instrument->received().contains("MS98"))
                return;
            rig.setFaults([](sim::Faults &x) {
                x.copyFirstMs = 1500;
                x.copyFirstCount = 1;
                x.copyOfPosition = 50;
            });
            faulted = true;
        });
        QVERIFY(faulted);
        const QString folder = newFolder(sat.parent.path(), {});
        const QString saved = summary(8, 8, "SAT", folder);
        QCOMPARE(rig.boxes.texts, QStringList{saved});
        const QString told = QString("The records saved as memory 00, 01, 02, 05, 07, 12, 33, 98 in the archive %1 "
                                     "may be other positions': the meter sent an answer that was not asked for. "
                                     "Save the positions again.")
                                 .arg(folder);
        QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.texts, (QStringList{saved, told}), 3000);
    }

    void fullDisk()
    {
        SmallDisk disk("size=256k");
        if (!disk.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs: " + disk.reason()));
        AppRig rig(shortSwitchTimings(), paced());
        rig.chooseSat();
        rig.dialogs.folder = disk.path();
        bool tried = false, filled = false;
        archive(rig, [&](QProgressDialog *) {
            const QString folder = newFolder(disk.path(), {});
            if (!tried && !folder.isEmpty() && QFile::exists(folder + "/SAT-00-ASTRA_19E.svg")) {
                tried = true;
                filled = disk.fill("filler", 3 * 4096);
            }
        });
        QVERIFY(filled);
        QVERIFY(QFile::remove(disk.filePath("filler")));
        const QString folder = newFolder(disk.path(), {});
        QCOMPARE(rig.boxes.texts.size(), 1);
        const QStringList lines = rig.boxes.texts.last().split("\r\n");
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], summary(1, 8, "SAT", folder));
        QVERIFY2(lines[1].startsWith("Cannot write " + folder + "/SAT-01-")
                     && lines[1].endsWith(".svg: No space left on device"),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], "Cannot write " + folder + "/archive.xlsx: No space left on device");
        verifyRestored(rig);
        // Nothing of the second position is left: the folder is what the index lists.
        verifySaved(rig, folder, true, 1, false);
    }

    // The box names the reason; nothing is read from the instrument.
    void folderCannotBeMade_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing" << "No such file or directory";
        QTest::newRow("a file") << "file" << "Not a directory";
        QTest::newRow("disk without free inodes") << "full disk" << "No space left on device";
    }

    void folderCannotBeMade()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SmallDisk disk("size=64k,nr_inodes=1");
        if (where == "full disk" && !disk.mounted())
            QSKIP(qPrintable("cannot mount a tmpfs: " + disk.reason()));
        AppRig rig;
        rig.chooseSat();
        rig.instrument->clearLogs();
        rig.dialogs.folder = where == "full disk" ? disk.path() : dir.filePath(where);
        archive(rig);

        QCOMPARE(rig.boxes.texts, QStringList{"Cannot create a folder in " + rig.dialogs.folder + ": " + reason});
        QCOMPARE(rig.instrument->received(), QByteArray());
        QVERIFY(rig.form1->isEnabled());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"file"});
    }

    // A folder or file of the new folder's name is left alone: the archive
    // takes the next free suffix.
    void nothingExistingIsOverwritten()
    {
        AppRig rig;
        rig.chooseSat();
        QTemporaryDir parent;
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = -1; s <= 5; ++s) {
            const QString name = "SAT-" + now.addSecs(s).toString("yyyy-MM-dd-HHmmss");
            QVERIFY(QDir(parent.path()).mkdir(name));
            QFile kept(QDir(parent.path()).filePath(name + "/index.csv"));
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
            kept.close();
            QFile taken(QDir(parent.path()).filePath(name + "-2"));
            QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("kept") == 4);
        }
        const QStringList before = entries(parent.path());
        rig.dialogs.folder = parent.path();
        archive(rig);

        const QString folder = newFolder(parent.path(), before);
        QVERIFY(!folder.isEmpty());
        const QString name = QDir(folder).dirName();
        QVERIFY2(name.endsWith("-3") && before.contains(name.chopped(2)), qPrintable(name));
        QCOMPARE(rig.boxes.texts, QStringList{summary(8, 8, "SAT", folder)});
        for (const QString &e : before) {
            const QString path = QDir(parent.path()).filePath(e);
            QCOMPARE(readAll(e.endsWith("-2") ? path : path + "/index.csv"), QByteArray("kept"));
            if (!e.endsWith("-2"))
                QCOMPARE(entries(path), QStringList{"index.csv"});
        }
        verifySaved(rig, folder, true, 8);
    }

    // Offered in the context menu only with a directory listed, and refused
    // from the shortcut while the instrument is busy.
    void whenItIsOffered()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        const auto pressShortcut = [&] {
            QTest::keyClick(child<QComboBox>(&f, "ComboBox1"), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        };
        const auto offered = [&](const QString &command = "Save All Positions...") {
            std::optional<bool> enabled;
            QTimer::singleShot(50, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (menu) {
                    for (QAction *a : menu->actions()) {
                        if (a->text() == command)
                            enabled = a->isEnabled();
                    }
                    menu->close();
                }
            });
            // Through the window, as the platform delivers a click, so that it turns into a context menu request.
            QTest::mouseClick(f.windowHandle(), Qt::RightButton, {},
                              child<QFrame>(&f, "Panel1")->mapTo(&f, QPoint(20, 120)));
            QTest::qWait(100);
            return enabled;
        };
        QCOMPARE(offered(), std::optional<bool>(false));
        pressShortcut();
        QCOMPARE(rig.dialogs.asked.size(), 0);

        rig.chooseSat();
        QCOMPARE(offered(), std::optional<bool>(true));
        QCOMPARE(f.saveAllAction()->shortcut(), QKeySequence("Ctrl+Shift+S"));
        // With a reference only, and that of the mode's own window.
        const QString withReference = "Save All Positions With Reference...";
        QCOMPARE(offered(withReference), std::optional<bool>(false));
        referenceShown(rig, true);
        QVERIFY(rig.form2->reference());
        QCOMPARE(offered(withReference), std::optional<bool>(true));
        QVERIFY(f.saveAllWithReferenceAction()->shortcut().isEmpty());
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // No folder chosen: nothing is read or made.
        rig.instrument->clearLogs();
        pressShortcut();
        QCOMPARE(rig.dialogs.asked.size(), 1);
        QTest::qWait(200);
        QCOMPARE(rig.instrument->received(), QByteArray());
        QVERIFY(rig.boxes.texts.isEmpty());

        // During a mode switch the old list is still there.
        QTimer::singleShot(50, [&] { pressShortcut(); });
        rig.chooseTv();
        QCOMPARE(rig.dialogs.asked.size(), 1);
        QCOMPARE(child<QComboBox>(&f, "ComboBox1")->count(), 5);
        QCOMPARE(offered(), std::optional<bool>(true));
        QCOMPARE(offered(withReference), std::optional<bool>(false));

        // The list stays when the port is closed, as a search that finds no
        // meter leaves it, but there is nothing left to read it from.
        rig.instrument->unplug();
        f.instrument().closePort();
        QCOMPARE(child<QComboBox>(&f, "ComboBox1")->count(), 5);
        QCOMPARE(offered(), std::optional<bool>(false));
        pressShortcut();
        QCOMPARE(rig.dialogs.asked.size(), 1);
    }
};

// Supplies a main function with the QApplication that the widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestAppArchive)
#include "tst_app_archive.moc"
