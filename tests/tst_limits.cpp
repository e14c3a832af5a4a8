#include "chart/xyplot.h"
#include "protocol/limits.h"
#include "protocol/record.h"
#include "protocol/views.h"
#include "support/chartmenu.h"
#include "support/chartwindow.h"
#include "support/readers.h"
#include "support/workbookreader.h"
#include "windows/chartlimits.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<protocol::Limits>)

namespace {

using protocol::Mode;

// The colour the limits are drawn in.
const QColor kLimitColour(0xe0, 0x70, 0x00);

const std::optional<protocol::Limits> kNoLimits;

QString verdictShown(QWidget *form)
{
    auto *label = form->findChild<QLabel *>(QStringLiteral("LabelVerdict"));
    return label && label->isVisible() ? label->text() : QStringLiteral("(hidden)");
}

// The level a record shown in its window is judged at, read from the record
// as the windows' readouts give it: SAT at the marker after a read into a new
// window, TV at the highest point.
double judgedLevel(const protocol::SatView &view)
{
    return *protocol::markerReading(view, protocol::FirstScrollPosition).level;
}

double judgedLevel(const protocol::TvView &view)
{
    return *std::max_element(view.record.LevelValues.begin(), view.record.LevelValues.begin() + 248);
}

// The CSV's settings lines, "# label: value", by label.
QMap<QString, QString> csvSettings(const QByteArray &csv)
{
    QMap<QString, QString> settings;
    for (const QByteArray &line : csv.split('\n')) {
        if (!line.startsWith("# "))
            continue;
        const QString text = QString::fromUtf8(line.mid(2)).trimmed();
        const qsizetype colon = text.indexOf(QStringLiteral(": "));
        if (colon > 0)
            settings.insert(text.left(colon), text.mid(colon + 2));
    }
    return settings;
}

// The workbook's settings, label in the first column and value in the second, by label;
// a number with its unit from the third.
QMap<QString, QString> workbookSettings(const QString &path, const QString &sheet)
{
    const WorkbookReader book(path);
    if (!book.error.isEmpty())
        qFatal("%s", qPrintable(book.error));
    const WorkbookReader::Cells cells = book.cells(sheet);
    QMap<QString, QString> settings;
    // A number keeps its unit in the cell beside it.
    for (int row = 1; cells.contains({row, 1}); ++row) {
        const WorkbookReader::Cell value = cells.value({row, 2});
        settings.insert(text(cells, row, 1),
                        value.type == "n" ? QString::asprintf("%.1f ", value.value.toDouble()) + text(cells, row, 3)
                                          : value.value.toVariant().toString());
    }
    return settings;
}

QString pdfText(const QString &path)
{
    const ReaderRun run = runReader(readerProgram(QStringLiteral("pdftotext")),
                                    {QStringLiteral("-layout"), readerPath(path), QStringLiteral("-")}, 30000);
    return run.exitCode == 0 ? QString::fromUtf8(run.out).simplified() : QString();
}

// How many pixels of each column (vertical) or row of the field are of the limits' colour.
QList<int> limitPixels(const QImage &image, const QRect &field, bool vertical)
{
    QList<int> counts(vertical ? image.width() : image.height(), 0);
    for (int y = field.top(); y <= field.bottom(); ++y) {
        for (int x = field.left(); x <= field.right(); ++x) {
            if (image.pixelColor(x, y) == kLimitColour)
                ++counts[vertical ? x : y];
        }
    }
    return counts;
}

void chooseFromMenu(chart::Tsp_XYPlot *chart, const QString &entry)
{
    QMenu *menu = rightClickMenu(chart, inField(*chart, 0.5, 0.5));
    QVERIFY(menu);
    choose(menu, entry);
}

}

class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The limits this test sets stay in settings of its own: a folder of its
        // own, and on Windows a registry key no other test's program has.
        QVERIFY(m_config.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvanColorTestLimits"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
#ifndef Q_OS_WIN
        QVERIFY(QSettings().fileName().startsWith(m_config.path()));
#endif
    }

    void init()
    {
        windows::keepLimits(Mode::Sat, std::nullopt);
        windows::keepLimits(Mode::Tv, std::nullopt);
    }

    // A level passes from the minimum to the maximum, both included, as the
    // readouts show it, to a tenth of a dB.
    void verdictAtTheBoundary_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<std::optional<double>>("maximum");
        QTest::addColumn<QString>("verdict");
        const std::optional<double> none;
        QTest::newRow("below the minimum") << 44.9 << 45.0 << none << "Fail";
        QTest::newRow("at the minimum") << 45.0 << 45.0 << none << "Pass";
        QTest::newRow("above the minimum, no maximum") << 98.7 << 45.0 << none << "Pass";
        QTest::newRow("between them") << 52.3 << 45.0 << std::optional(70.0) << "Pass";
        QTest::newRow("at the maximum") << 70.0 << 45.0 << std::optional(70.0) << "Pass";
        QTest::newRow("above the maximum") << 70.1 << 45.0 << std::optional(70.0) << "Fail";
        QTest::newRow("shown as the minimum") << 44.96 << 45.0 << none << "Pass";
        QTest::newRow("shown below the minimum") << 44.94 << 45.0 << none << "Fail";
        QTest::newRow("below a negative minimum") << -3.1 << -3.0 << none << "Fail";
        QTest::newRow("minimum and maximum one level") << 45.0 << 45.0 << std::optional(45.0) << "Pass";
    }

    void verdictAtTheBoundary()
    {
        QFETCH(double, level);
        QFETCH(double, minimum);
        QFETCH(std::optional<double>, maximum);
        QFETCH(QString, verdict);
        QCOMPARE(protocol::verdictText(protocol::verdict(level, {minimum, maximum})), verdict);
    }

    // The window judges the record it shows, SAT at the marker and TV at
    // the peak, and says so beside its readouts, as its picture's strip does.
    void windowVerdict_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<double>("minimumOffset");
        QTest::addColumn<std::optional<double>>("maximumOffset");
        QTest::addColumn<QString>("verdict");
        const std::optional<double> none;
        for (const bool sat : {true, false}) {
            const QByteArray mode = sat ? "SAT " : "TV ";
            QTest::newRow(mode + "below the minimum") << sat << 0.1 << none << "Fail";
            QTest::newRow(mode + "at the minimum") << sat << 0.0 << none << "Pass";
            QTest::newRow(mode + "above the minimum") << sat << -0.1 << none << "Pass";
            QTest::newRow(mode + "at the maximum") << sat << -10.0 << std::optional(0.0) << "Pass";
            QTest::newRow(mode + "above the maximum") << sat << -10.0 << std::optional(-0.1) << "Fail";
        }
    }

    void windowVerdict()
    {
        QFETCH(bool, sat);
        QFETCH(double, minimumOffset);
        QFETCH(std::optional<double>, maximumOffset);
        QFETCH(QString, verdict);
        if (sat)
            check<windows::TForm2>(minimumOffset, maximumOffset, verdict);
        else
            check<windows::TForm4>(minimumOffset, maximumOffset, verdict);
    }

    // The SAT verdict follows the marker as the scroll bar moves it, and stays
    // at the marker where it was left while "Cursor" is off.
    void verdictFollowsTheMarker()
    {
        ChartWindowFixture<windows::TForm2> fx;
        const protocol::SatView view = fx.showRecord();
        auto *scrollBar = fx.form->findChild<QScrollBar *>(QStringLiteral("ScrollBar1"));
        QVERIFY(scrollBar);
        const int at = scrollBar->value();
        const double level = view.record.LevelValues[size_t(at)];
        fx.form->setLimits(protocol::Limits{level, std::nullopt});
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("Pass"));
        int lower = 0;
        while (lower < 247 && view.record.LevelValues[size_t(lower)] >= level - 0.05)
            ++lower;
        QVERIFY(lower < 247);
        scrollBar->setValue(lower);
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("Fail"));
        fx.form->findChild<QAction *>(QStringLiteral("Cursor1"))->trigger();
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("Fail"));
        fx.form->findChild<QAction *>(QStringLiteral("Cursor1"))->trigger();
        scrollBar->setValue(at);
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("Pass"));
    }

    // "Limits..." opens a dialog of real widgets; what it is set to is the
    // window's limits, kept in the settings for the next window of the mode.
    void dialogSetsAndKeepsLimits()
    {
        ChartWindowFixture<windows::TForm2> fx;
        fx.showRecord();
        QCOMPARE(fx.form->limits(), kNoLimits);

        chooseFromMenu(fx.chart(), QStringLiteral("Limits..."));
        auto *dialog = fx.form->findChild<windows::LimitsDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *judge = dialog->findChild<QCheckBox *>(QStringLiteral("judge"));
        auto *minimum = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("minimum"));
        auto *hasMaximum = dialog->findChild<QCheckBox *>(QStringLiteral("hasMaximum"));
        auto *maximum = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("maximum"));
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(judge && minimum && hasMaximum && maximum && ok);
        QVERIFY(!judge->isChecked());
        QVERIFY(!minimum->isEnabled());

        const auto *problem = dialog->findChild<QLabel *>("problem");
        QVERIFY(problem);
        QVERIFY(!problem->isVisible());
        QTest::mouseClick(judge, Qt::LeftButton, {}, QPoint(4, judge->height() / 2));
        QVERIFY(minimum->isEnabled());
        QVERIFY(!maximum->isEnabled());
        typeLevel(minimum, 45.5);
        QTest::mouseClick(hasMaximum, Qt::LeftButton, {}, QPoint(4, hasMaximum->height() / 2));
        QVERIFY(maximum->isEnabled());
        // A maximum below the minimum cannot be taken, and the dialog says why.
        typeLevel(maximum, 40);
        QVERIFY(!ok->isEnabled());
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QString("The maximum is below the minimum."));
        typeLevel(maximum, 70);
        QVERIFY(ok->isEnabled());
        QVERIFY(!problem->isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());

        const protocol::Limits set{45.5, 70.0};
        QCOMPARE(fx.form->limits(), std::optional(set));
        QCOMPARE(windows::keptLimits(Mode::Sat), std::optional(set));
        QCOMPARE(windows::keptLimits(Mode::Tv), kNoLimits);
        QCOMPARE(QSettings().value("limits/SAT/minimum").toDouble(), 45.5);
        QCOMPARE(QSettings().value("limits/SAT/maximum").toDouble(), 70.0);
        {
            ChartWindowFixture<windows::TForm2> next;
            QCOMPARE(next.form->limits(), std::optional(set));
            ChartWindowFixture<windows::TForm4> tv;
            QCOMPARE(tv.form->limits(), kNoLimits);
        }

        // The dialog opens on them; Cancel leaves them, and records no longer
        // judged take them away.
        chooseFromMenu(fx.chart(), QStringLiteral("Limits..."));
        dialog = fx.form->findChild<windows::LimitsDialog *>();
        QVERIFY(dialog);
        judge = dialog->findChild<QCheckBox *>(QStringLiteral("judge"));
        QVERIFY(judge->isChecked());
        QCOMPARE(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("minimum"))->value(), 45.5);
        QCOMPARE(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("maximum"))->value(), 70.0);
        QTest::mouseClick(judge, Qt::LeftButton, {}, QPoint(4, judge->height() / 2));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(!fx.form->findChild<windows::LimitsDialog *>());
        QCOMPARE(fx.form->limits(), std::optional(set));

        chooseFromMenu(fx.chart(), QStringLiteral("Limits..."));
        dialog = fx.form->findChild<windows::LimitsDialog *>();
        QVERIFY(dialog);
        judge = dialog->findChild<QCheckBox *>(QStringLiteral("judge"));
        QTest::mouseClick(judge, Qt::LeftButton, {}, QPoint(4, judge->height() / 2));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!fx.form->findChild<windows::LimitsDialog *>());
        QCOMPARE(fx.form->limits(), kNoLimits);
        QCOMPARE(windows::keptLimits(Mode::Sat), kNoLimits);
        QVERIFY(!QSettings().contains("limits/SAT/minimum"));
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("(hidden)"));
    }

    // Limits kept in an edited settings file are taken only as the dialog could have given them.
    void keptLimitsAsTheDialogGivesThem_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<std::optional<protocol::Limits>>("kept");
        using protocol::Limits;
        QTest::newRow("both") << "45" << "70" << std::optional(Limits{45, 70.0});
        QTest::newRow("the minimum alone") << "45" << "" << std::optional(Limits{45, std::nullopt});
        QTest::newRow("a maximum below the minimum") << "45" << "40" << std::optional(Limits{45, std::nullopt});
        QTest::newRow("a maximum not a number") << "45" << "nan" << std::optional(Limits{45, std::nullopt});
        QTest::newRow("a minimum not a number") << "nan" << "70" << kNoLimits;
        QTest::newRow("an infinite minimum") << "-inf" << "70" << kNoLimits;
        QTest::newRow("a minimum beyond the dialog's range") << "250" << "" << kNoLimits;
        QTest::newRow("a minimum that is no number") << "abc" << "70" << kNoLimits;
    }

    void keptLimitsAsTheDialogGivesThem()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(std::optional<protocol::Limits>, kept);
        QSettings().setValue("limits/TV/minimum", minimum);
        if (!maximum.isEmpty())
            QSettings().setValue("limits/TV/maximum", maximum);
        QCOMPARE(windows::keptLimits(Mode::Tv), kept);
    }

    // Each limit is a line of the limits' colour across the whole field at
    // its level, named in the legend: vertical on the SAT chart, whose
    // levels run along the bottom axis, horizontal on the TV chart.
    void lineOnTheChart_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<std::optional<double>>("maximum");
        QTest::newRow("SAT, minimum") << true << 45.0 << std::optional<double>();
        QTest::newRow("SAT, minimum and maximum") << true << 45.0 << std::optional(70.0);
        QTest::newRow("TV, minimum") << false << 40.0 << std::optional<double>();
        QTest::newRow("TV, minimum and maximum") << false << 40.0 << std::optional(90.0);
    }

    void lineOnTheChart()
    {
        QFETCH(bool, sat);
        QFETCH(double, minimum);
        QFETCH(std::optional<double>, maximum);
        if (sat)
            checkLines<windows::TForm2>(minimum, maximum);
        else
            checkLines<windows::TForm4>(minimum, maximum);
    }

    // The picture's strip, the CSV and the workbook carry the verdict and the
    // limits it was judged against, read back by poppler, as CSV and by
    // openpyxl; without limits none of them speaks of any.
    void documentsCarryTheVerdict_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::addColumn<bool>("limited");
        QTest::newRow("SAT with limits") << true << true;
        QTest::newRow("TV with limits") << false << true;
        QTest::newRow("SAT without") << true << false;
        QTest::newRow("TV without") << false << false;
    }

    void documentsCarryTheVerdict()
    {
        QFETCH(bool, sat);
        QFETCH(bool, limited);
        if (sat)
            checkDocuments<windows::TForm2>(limited, "SAT-05-HOTBIRD_H", "marker");
        else
            checkDocuments<windows::TForm4>(limited, "TV-03", "peak");
    }

private:
    // Typed as the user types it, with the decimal separator of the box's language.
    static void typeLevel(QDoubleSpinBox *box, double level)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, box->locale().toString(level, 'f', 1));
    }

    template<typename Form>
    void check(double minimumOffset, std::optional<double> maximumOffset, const QString &verdict)
    {
        ChartWindowFixture<Form> fx;
        const auto view = fx.showRecord();
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("(hidden)"));
        const double level = judgedLevel(view);
        const protocol::Limits limits{level + minimumOffset,
                                      maximumOffset ? std::optional(level + *maximumOffset) : std::nullopt};
        fx.form->setLimits(limits);
        QCOMPARE(verdictShown(fx.form.get()), verdict);
        fx.form->setLimits(std::nullopt);
        QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("(hidden)"));
        // The record read again is judged as it comes. SAT 05's marker frequency
        // is no point's: read after itself, the marker stays there on no point,
        // with no level to judge, where the TV peak is the same again.
        fx.form->setLimits(limits);
        fx.showRecord();
        constexpr bool sat = std::is_same_v<Form, windows::TForm2>;
        QCOMPARE(verdictShown(fx.form.get()), sat ? QStringLiteral("(hidden)") : verdict);
    }

    template<typename Form>
    void checkLines(double minimum, std::optional<double> maximum)
    {
        constexpr bool sat = std::is_same_v<Form, windows::TForm2>;
        ChartWindowFixture<Form> fx;
        fx.showRecord();
        chart::Tsp_XYPlot *chart = fx.chart();
        const auto levelAxis = [&] { return sat ? chart->BottomAxis() : chart->LeftAxis(); };
        QList<int> counts = limitPixels(chart->rasterPicture(1), chart->fieldRect(), sat);
        QCOMPARE(*std::max_element(counts.begin(), counts.end()), 0);
        const QRect before = chart->fieldRect();

        fx.form->setLimits(protocol::Limits{minimum, maximum});
        // The legend takes its band above the field.
        const QRect field = chart->fieldRect();
        QVERIFY(field.top() > before.top());
        const QImage image = chart->rasterPicture(1);
        counts = limitPixels(image, field, sat);
        const int across = sat ? field.height() : field.width();
        QList<double> levels{minimum};
        if (maximum)
            levels << *maximum;
        for (const double level : std::as_const(levels)) {
            const int at = qRound(chart->axisMap(levelAxis()).toPixel(level));
            const int found = int(std::max_element(counts.begin() + at - 1, counts.begin() + at + 2) - counts.begin());
            // Where the trace crosses it, the trace lies on top.
            QVERIFY2(counts[found] >= across * 9 / 10,
                     qPrintable(QString("%1 of %2 pixels at %3").arg(counts[found]).arg(across).arg(found)));
        }
        int lines = 0;
        for (const int count : std::as_const(counts))
            lines += count > 0 ? 1 : 0;
        QCOMPARE(lines, int(levels.size()));

        QStringList legend;
        for (const chart::Tsp_XYLine *line : fx.form->template findChildren<chart::Tsp_XYLine *>()) {
            if (line->Count() >= 2 && !line->Title().isEmpty())
                legend << line->Title();
        }
        QStringList expected{QString::asprintf("Minimum: %.1f dBuV", minimum)};
        if (maximum)
            expected << QString::asprintf("Maximum: %.1f dBuV", *maximum);
        legend.sort();
        expected.sort();
        QCOMPARE(legend, expected);
        QVERIFY(!chart->legendRect().isEmpty());

        fx.form->setLimits(std::nullopt);
        counts = limitPixels(chart->rasterPicture(1), chart->fieldRect(), sat);
        QCOMPARE(*std::max_element(counts.begin(), counts.end()), 0);
        QCOMPARE(chart->fieldRect(), before);
    }

    template<typename Form>
    void checkDocuments(bool limited, const QString &baseName, const QString &readAt)
    {
        ChartWindowFixture<Form> fx;
        const auto view = fx.showRecord();
        const double level = judgedLevel(view);
        // Passes the minimum, fails the maximum: the verdict cannot come from the minimum alone.
        if (limited)
            fx.form->setLimits(protocol::Limits{level - 5, level - 0.1});
        const QString minimum = QString::asprintf("%.1f dB\u00b5V", level - 5);
        const QString maximum = QString::asprintf("%.1f dB\u00b5V", level - 0.1);
        QTemporaryDir out;
        const auto save = [&](const QString &entry, const QString &name) {
            fx.dialogs.savePath = out.filePath(name);
            chooseFromMenu(fx.chart(), entry);
            QVERIFY2(QFile::exists(fx.dialogs.savePath), qPrintable(name));
        };
        save(QStringLiteral("Save Picture As..."), baseName + ".pdf");
        save(QStringLiteral("Export Data As CSV..."), baseName + ".csv");
        save(QStringLiteral("Export Data As Spreadsheet..."), baseName + ".xlsx");
        QCOMPARE(fx.messages, QStringList());

        if (readerProgram(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (Debian: poppler-utils) is not installed");
        const QString pdf = pdfText(out.filePath(baseName + ".pdf"));
        QVERIFY2(!pdf.isEmpty(), "pdftotext read nothing");
        QFile csvFile(out.filePath(baseName + ".csv"));
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QMap<QString, QString> csv = csvSettings(csvFile.readAll());
        const QMap<QString, QString> workbook = workbookSettings(out.filePath(baseName + ".xlsx"), baseName);
        QCOMPARE(csv.value("mode"), sat(baseName) ? QStringLiteral("SAT") : QStringLiteral("TV"));
        QCOMPARE(workbook.value("mode"), csv.value("mode"));

        const QString verdictLabel = "verdict at " + readAt;
        if (limited) {
            const QString strip = QStringLiteral("Limits: minimum %1, maximum %2 Verdict at %3: Fail")
                                      .arg(minimum, maximum, readAt)
                                      .normalized(QString::NormalizationForm_KC);
            QVERIFY2(pdf.normalized(QString::NormalizationForm_KC).contains(strip), qPrintable(pdf));
            for (const QMap<QString, QString> &settings : {csv, workbook}) {
                QCOMPARE(settings.value("limit minimum"), minimum);
                QCOMPARE(settings.value("limit maximum"), maximum);
                QCOMPARE(settings.value(verdictLabel), QStringLiteral("Fail"));
            }
            QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("Fail"));
        } else {
            QVERIFY2(!pdf.contains("Verdict") && !pdf.contains("Limit"), qPrintable(pdf));
            for (const QMap<QString, QString> &settings : {csv, workbook}) {
                for (const QString &label : settings.keys())
                    QVERIFY2(!label.contains("limit") && !label.contains("verdict"), qPrintable(label));
            }
            QCOMPARE(verdictShown(fx.form.get()), QStringLiteral("(hidden)"));
        }
    }

    static bool sat(const QString &baseName) { return baseName.startsWith("SAT"); }

    QTemporaryDir m_config;
};

QTEST_MAIN(TestLimits)
#include "tst_limits.moc"
