#include "chart/xyplot.h"
#include "files/recordfile.h"
#include "stallprobe.h"
#ifndef Q_OS_WIN
// The windows on the simulated meter over a pseudo-terminal, which Windows does not have.
#include "support/apptest.h"
#endif
#include "render/archivereport.h"
#include "render/charts.h"
#include "support/archivefixture.h"
#include "support/archiverun.h"
#include "support/berlintime.h"
#include "support/chartmenu.h"
#include "support/child.h"
#include "support/offline.h"
#include "support/readers.h"
#include "support/svgread.h"
#include "support/systemreasons.h"
#include "windows/archivewindow.h"
#include "windows/chartlimits.h"
#include "windows/messagebox.h"
#include "windows/overlaywindow.h"
#include "windows/reportdetails.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>

Q_DECLARE_METATYPE(protocol::Mode)

namespace {

using protocol::Mode;
using windows::ArchiveWindow;

using Offline = OfflineWindows;

// The window becomes the active one. A window whose child window is active
// counts as active itself to QTest::qWaitForWindowActive, so that does not do here.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Ctrl+Shift+O in the main window, answered with `folder`; the window it opened, or null.
ArchiveWindow *pressOpenArchive(windows::TForm1 &form1, ScriptedDialogs &dialogs, const QString &folder)
{
    const QList<ArchiveWindow *> before = form1.findChildren<ArchiveWindow *>();
    dialogs.answers << folder;
    if (!activate(&form1))
        qFatal("the main window does not become active");
    QTest::keyClick(&form1, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    for (ArchiveWindow *w : form1.findChildren<ArchiveWindow *>()) {
        if (!before.contains(w))
            return w;
    }
    return nullptr;
}

// The list as the user reads it: a row's cells joined with " | ".
QStringList listed(const ArchiveWindow &w)
{
    QStringList rows;
    const QTreeWidget *list = w.positionList();
    QStringList header;
    for (int c = 0; c < list->columnCount(); ++c)
        header << list->headerItem()->text(c);
    rows << header.join(" | ");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join(" | ");
    }
    return rows;
}

void clickRow(ArchiveWindow &w, int row)
{
    QTreeWidget *list = w.positionList();
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

#ifndef Q_OS_WIN
QAction *chartAction(QWidget *window, const QString &text)
{
    for (QAction *action : window->actions()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no action %s", qPrintable(text));
}

QString localTime(const QDateTime &t, const char *format = "yyyy-MM-dd HH:mm:ss")
{
    return t.toLocalTime().toString(QString::fromLatin1(format));
}
#endif

const QDateTime March = QDateTime(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
const QDateTime September = QDateTime(QDate(2026, 9, 20), QTime(15, 45), QTimeZone::utc());

QList<FixturePosition> at(const QDateTime &time, const QList<int> &numbers)
{
    QList<FixturePosition> positions = fixturePositions(numbers);
    for (FixturePosition &p : positions)
        p.downloaded = time;
    return positions;
}

// `count` positions from 00 on, each holding the record of position 05, downloaded in September.
QList<FixturePosition> copiesOfFive(int count)
{
    QList<FixturePosition> positions;
    for (int p = 0; p < count; ++p)
        positions << FixturePosition{p, memoryResponse(Mode::Sat, 5), 2, September};
    return positions;
}

#ifndef Q_OS_WIN
// "Save All Positions..." into a new folder in `parent`; that folder. The
// folder dialogs cancel again afterwards.
QString saveAllPositions(AppRig &rig, const QString &parent)
{
    rig.dialogs.folder = parent;
    runArchive(*rig.form1);
    rig.dialogs.folder.clear();
    return onlyFolder(parent);
}
#endif

// What poppler makes of a PDF.
QString run(const QString &program, const QStringList &arguments)
{
    const ReaderRun run = runReader(readerProgram(program), arguments);
    if (run.exitCode != 0)
        qFatal("%s failed: %s", qPrintable(program), run.err.constData());
    return QString::fromUtf8(run.out);
}

// The text of each page, in reading order. Ligatures such as "ff" come out as
// the ligature's own character: the text is in compatibility form, where the
// micro sign is the Greek mu.
QStringList pdfPages(const QString &pdf)
{
    QStringList pages
        = run("pdftotext", {"-layout", readerPath(pdf), "-"}).normalized(QString::NormalizationForm_KC).split(u'\f');
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfInfo(const QString &pdf, const QString &field)
{
    for (const QString &line : run("pdfinfo", {readerPath(pdf)}).split(u'\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

// Every word of a PDF's page as poppler places it, in points, and the page's size.
struct PdfWords
{
    QSizeF page;
    QList<std::pair<QRectF, QString>> words;
};

PdfWords pdfWords(const QString &pdf, int page)
{
    const QString html
        = run("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), readerPath(pdf), "-"});
    PdfWords read;
    static const QRegularExpression size(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    const QRegularExpressionMatch sized = size.match(html);
    read.page = QSizeF(sized.captured(1).toDouble(), sized.captured(2).toDouble());
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (QRegularExpressionMatchIterator it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        read.words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                           m.captured(5)});
    }
    return read;
}

template<typename Field>
Field *field(QDialog &dialog, const char *name)
{
    auto *found = dialog.findChild<Field *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the report's details have no field %s", name);
    return found;
}

// What "Report Details" shows, as the user reads its fields.
render::ReportDetails shownDetails(QDialog &dialog)
{
    return {field<QLineEdit>(dialog, "customer")->text(), field<QLineEdit>(dialog, "site")->text(),
            field<QLineEdit>(dialog, "technician")->text(), field<QPlainTextEdit>(dialog, "notes")->toPlainText()};
}

// Answers each "Report Details" that opens while it lives: keeps what its
// fields showed, lets `fill` type into them, then clicks `button`.
class DetailsAnswers
{
public:
    explicit DetailsAnswers(const std::function<void(QDialog &)> &fill = {},
                            QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, fill, button] {
            auto *dialog = qobject_cast<windows::ReportDetailsDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            opened << shownDetails(*dialog);
            titles << dialog->windowTitle();
            if (fill)
                fill(*dialog);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(button), Qt::LeftButton);
        });
        m_poll.start(0);
    }

    QList<render::ReportDetails> opened;
    QStringList titles;

private:
    QTimer m_poll;
};

// "Save Report As PDF..." by its shortcut, into `path`, with the details as they open.
void pressSaveReport(ArchiveWindow &w, ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.savePath = path;
    if (!activate(&w))
        qFatal("the Archive window does not become active");
    const DetailsAnswers answers;
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
}

// Runs a command that shows a progress dialog; `during` is called on every
// pass of the event loop while the dialog is up.
void whileProgress(const std::function<void()> &command, const std::function<void(QProgressDialog *)> &during)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
            during(progress);
    });
    poll.start(0);
    command();
}

}

// The archive as a document: opened without the instrument, compared with an
// earlier one, handed on as a PDF report.
class TestAppArchiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The report's first page puts the times of download in local time.
        useBerlinTime();
        systemReasonsInEnglish();
        // Without them Windows' settings keep nothing.
        QCoreApplication::setOrganizationName("QuorvanColor");
        QCoreApplication::setApplicationName("tst_app_archivewindow");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    // Each test starts as a first run does: no details kept, no limits.
    void init()
    {
        QSettings().remove("report");
        windows::keepLimits(Mode::Sat, std::nullopt);
        windows::keepLimits(Mode::Tv, std::nullopt);
    }

#ifndef Q_OS_WIN
    // An archive that "Save All Positions..." wrote opens with every
    // position in its order and a picture of each; a click or the arrow keys
    // show a position as "Open Saved Record..." shows its file, with nothing
    // sent to the instrument and the main window left as it was.
    void opensAndShowsAsSaved_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::newRow("SAT") << true;
        QTest::newRow("TV") << false;
    }

    void opensAndShowsAsSaved()
    {
        QFETCH(bool, sat);
        AppRig rig;
        sat ? rig.chooseSat() : rig.chooseTv();
        windows::TForm1 &f = *rig.form1;
        QComboBox *ComboBox1 = child<QComboBox>(&f, "ComboBox1");
        QTemporaryDir parent;
        const QString folder = saveAllPositions(rig, parent.path());
        QVERIFY(!folder.isEmpty());
        rig.boxes.texts.clear();
        rig.instrument->clearLogs();
        const QString status = f.status();
        const QString list = ComboBox1->itemText(0) + ComboBox1->itemText(ComboBox1->count() - 1);
        const QStringList before = folderState(folder);

        ScriptedDialogs &dialogs = rig.dialogs;
        ArchiveWindow *w = pressOpenArchive(f, dialogs, folder);
        QVERIFY(w && w->isVisible());
        // The folder dialogs start where the archive was saved.
        QCOMPARE(dialogs.asked,
                 (QStringList{"Save All Positions | " + QDir::homePath(), "Open Archive | " + parent.path()}));
        QCOMPARE(rig.boxes.texts, QStringList());
        const QString mode = sat ? "SAT" : "TV";
        QCOMPARE(w->windowTitle(), "Archive - " + mode + " - " + folder);

        const QList<QByteArray> index = readAll(QDir(folder).filePath("index.csv")).split('\n');
        QStringList expected{QString("Position | %1 | Downloaded").arg(sat ? "Name" : "Caption")};
        QStringList records;
        for (int i = 0; i < ComboBox1->count(); ++i) {
            const QString record = QString::fromLatin1(index[i + 1].split(',')[2]);
            const auto saved = std::get<files::SavedRecord>(files::readRecordFile(QDir(folder).filePath(record)));
            const QString name = sat
                ? QString::fromLatin1(protocol::satView(0, saved.response, {})->record.MemoryName.data()).trimmed()
                : protocol::tvView(saved.position, saved.response, {})->caption.trimmed();
            expected << ComboBox1->itemText(i) + " | " + name + " | " + localTime(saved.downloaded);
            records << record;
        }
        // The readings after them are the archive's own, shown where they are tested.
        QStringList firstColumns;
        for (const QString &row : listed(*w))
            firstColumns << row.section(" | ", 0, 2);
        QCOMPARE(firstColumns, expected);

        // Each picture is drawn, has the trace on it and is the position's own; SAT's have the red marker.
        QTRY_VERIFY(w->picturesDrawn());
        const QListWidget *sheet = w->contactSheet();
        QCOMPARE(sheet->count(), ComboBox1->count());
        QList<QImage> pictures;
        for (int i = 0; i < sheet->count(); ++i) {
            const QImage image = sheet->item(i)->icon().pixmap(sheet->iconSize()).toImage();
            QCOMPARE(image.size(), sheet->iconSize());
            int dark = 0, red = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    dark += c.lightness() < 100;
                    red += c.red() > 180 && c.green() < 150 && c.blue() < 150;
                }
            }
            QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
            QCOMPARE(red > 0, sat);
            QVERIFY(!pictures.contains(image));
            pictures << image;
        }

        // Clicked in the list's order, each shows what the chart window showed
        // when it was saved: its picture and its data, byte for byte.
        QWidget *chartWindow = sat ? static_cast<QWidget *>(rig.form2.get()) : rig.form4.get();
        QTemporaryDir exports;
        for (int i = 0; i < records.size(); ++i) {
            const QString base = records[i].chopped(6);
            if (i < 2) {
                clickRow(*w, i);
            } else {
                QTest::keyClick(w->positionList(), Qt::Key_Down);
                QVERIFY(w->positionList()->hasFocus());
            }
            QVERIFY(chartWindow->isVisible());
            QTRY_COMPARE(QApplication::activeWindow(), w);
            // The window's own picture of it, the readout strip under the chart.
            dialogs.savePath = exports.filePath("picture.svg");
            chartAction(chartWindow, "Save Picture As...")->trigger();
            QCOMPARE(readAll(dialogs.savePath), readAll(QDir(folder).filePath(base + ".svg")));
            dialogs.savePath = exports.filePath("export.csv");
            chartAction(chartWindow, "Export Data As CSV...")->trigger();
            QCOMPARE(readAll(dialogs.savePath), readAll(QDir(folder).filePath(base + ".csv")));
        }
        // Enter brings the chart window to the front, as "Open Saved Record..." does.
        QTest::keyClick(w->positionList(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::activeWindow(), chartWindow);

        QCOMPARE(rig.instrument->received(), QByteArray());
        QCOMPARE(f.status(), status);
        QCOMPARE(ComboBox1->itemText(0) + ComboBox1->itemText(ComboBox1->count() - 1), list);
        QCOMPARE(f.instrument().mode(), sat ? protocol::Mode::Sat : protocol::Mode::Tv);
        QCOMPARE(rig.boxes.texts, QStringList());
        w->close();
        QCOMPARE(folderState(folder), before);
    }
#endif

    // A damaged archive opens with what can be read and names each problem in
    // one box; one with nothing to read is refused. Neither is written to.
    void damagedThroughTheMenu_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("rows");
        QTest::newRow("missing file and bad row") << "missing"
                                                  << "Cannot open %1/index.csv: line 4: bad memory position \"x\"\r\n"
                                                     "Cannot open %1/SAT-05-HOTBIRD_H.qcrec: No such file or directory"
                                                  << 1;
        QTest::newRow("empty folder") << "empty"
                                      << "Cannot open archive %1: there is neither an index.csv nor a record file in it"
                                      << -1;
        QTest::newRow("nothing readable") << "garbage"
                                          << "Cannot open archive %1: none of its records can be read\r\n"
                                             "Cannot open %1/SAT-00-ASTRA_19E.qcrec: not a record file"
                                          << -1;
    }

    void damagedThroughTheMenu()
    {
        QFETCH(QString, damage);
        QFETCH(QString, box);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString folder = dir.path();
        if (damage == "missing") {
            const QStringList names = writeArchive(folder, Mode::Sat, fixturePositions({0, 5, 12}));
            QVERIFY(QFile::remove(QDir(folder).filePath(names[1])));
            QByteArray index = readAll(QDir(folder).filePath("index.csv"));
            index.replace("\n12,", "\nx,");
            writeFileOrDie(QDir(folder).filePath("index.csv"), index);
        } else if (damage == "garbage") {
            const QStringList names = writeArchive(folder, Mode::Sat, fixturePositions({0}));
            writeFileOrDie(QDir(folder).filePath(names[0]), "garbage");
        }
        const QStringList before = folderState(folder);
        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QCOMPARE(o.boxes.texts, QStringList{box.arg(folder)});
        QCOMPARE(bool(w), rows >= 0);
        if (w) {
            QCOMPARE(w->positionList()->topLevelItemCount(), rows);
            clickRow(*w, 0);
            QVERIFY(o.form2.isVisible());
            QCOMPARE(o.boxes.texts.size(), 1);
            w->close();
        }
        QCOMPARE(folderState(folder), before);
    }

    // An index of 1 MB of bad rows, which froze every window for minutes, is
    // read while the event loop goes on: a user drags a window meanwhile. The
    // loop is watched from the command to the box, which comes once the
    // archive is read; it never stands still for a quarter of that time,
    // however busy the machine. The box names the first problems and how many
    // more there are; its details list them, the first thousand and a count.
    void servedWhileReading()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        writeArchive(folder, Mode::Sat, fixturePositions({0, 5, 12}));
        QByteArray index = readAll(QDir(folder).filePath("index.csv"));
        qsizetype rows = 0;
        for (; index.size() + 2 < 1024 * 1024; ++rows)
            index += "x\n";
        writeFileOrDie(QDir(folder).filePath("index.csv"), index);
        Offline o;
        QVERIFY(activate(&o.form1));
        StallProbe probe;
        QElapsedTimer clock;
        qint64 readMs = -1;
        o.boxes.onMessage = [&](const QString &) {
            probe.stop();
            readMs = clock.elapsed();
        };
        clock.start();
        probe.start();
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        QCOMPARE(w->positionList()->topLevelItemCount(), 3);
        QVERIFY(readMs >= 0);
        QVERIFY2(probe.longestMs() < readMs / 4.0,
                 qPrintable(QString("unserved for %1 ms of %2 ms").arg(probe.longestMs()).arg(readMs)));

        const QString line = "Cannot open " + folder + "/index.csv: line %1: 1 fields, not 5";
        QStringList shown;
        for (int i = 0; i < 5; ++i)
            shown << line.arg(i + 5);
        QCOMPARE(o.boxes.texts, QStringList{shown.join("\r\n") + QString("\r\nand %1 more").arg(rows - 5)});
        QStringList all;
        for (int i = 0; i < 1000; ++i)
            all << line.arg(i + 5);
        QCOMPARE(o.boxes.details, QStringList{all.join("\r\n") + QString("\r\nand %1 more").arg(rows - 1000)});
        w->close();
    }

    // The box of an archive of 100 truncated records fits on the screen with
    // its OK button, its details shown or not: the first five, "and 95 more",
    // and all of them in its details. Without an index the folder's record
    // files are read, and that is no problem.
    void shortProblemsBox()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QList<FixturePosition> positions;
        for (int p = 0; p < 100; ++p)
            positions << FixturePosition{p, memoryResponse(Mode::Sat, 5), 2, September};
        const QStringList names = writeArchive(folder, Mode::Sat, positions);
        QStringList problems;
        for (const QString &name : names) {
            const QString path = QDir(folder).filePath(name);
            writeFileOrDie(path, readAll(path).first(1000));
            problems << "Cannot open " + path + ": the record is truncated";
        }
        QVERIFY(QFile::remove(QDir(folder).filePath("index.csv")));

        Offline o;
        QStringList seen;
        o.boxes.onMessage = [&](const QString &text) {
            QTimer look;
            connect(&look, &QTimer::timeout, this, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                look.stop();
                seen << box->windowTitle() << QString::number(box->buttons().size()) << box->detailedText();
                const auto onTheScreen = [&] {
                    if (!box->screen()->availableGeometry().contains(box->frameGeometry()))
                        seen << QString("off the screen: %1 px tall").arg(box->frameGeometry().height());
                };
                onTheScreen();
                for (QAbstractButton *button : box->buttons()) {
                    if (box->buttonRole(button) == QMessageBox::ActionRole) {
                        button->click();
                        QApplication::processEvents();
                        onTheScreen();
                    }
                }
                box->button(QMessageBox::Ok)->click();
            });
            look.start(10);
            windows::MessageBoxes().detailedMessage(text, o.boxes.details.last());
        };
        QVERIFY(!pressOpenArchive(o.form1, o.dialogs, folder));
        // Its title, its buttons (OK and "Show Details..."), its details, and no line of being off the screen.
        QCOMPARE(seen.join(" | "), QStringList({" ", "2", problems.join("\n")}).join(" | "));
        QCOMPARE(o.boxes.texts,
                 QStringList{"Cannot open archive " + folder + ": none of its records can be read\r\n"
                             + problems.first(5).join("\r\n") + "\r\nand 95 more"});
    }

    // Each position takes the earlier archive's of the same number as its
    // reference, as one set by hand: the trace, the legend and the difference
    // at the marker, in the list too; one that the earlier archive lacks says so.
    void comparison_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QStringList>("deltas");
        QTest::newRow("SAT") << Mode::Sat << QList<int>{0, 5, 12}
                             << QStringList{"not in the compared archive", "\u0394 +2.5 dB", "\u0394 +0.0 dB"};
        QTest::newRow("TV") << Mode::Tv << QList<int>{3, 10, 61}
                            << QStringList{"\u0394 +2.5 dB", "not in the compared archive", "\u0394 +0.0 dB"};
    }

    void comparison()
    {
        QFETCH(Mode, mode);
        QFETCH(QList<int>, positions);
        QFETCH(QStringList, deltas);
        const bool sat = mode == Mode::Sat;
        QTemporaryDir dir;
        const QString now = dir.filePath("september");
        const QString earlier = dir.filePath("march");
        writeArchive(now, mode, at(September, positions));
        // The earlier archive lacks one position and had one 2.5 dB lower.
        QList<FixturePosition> before;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            if (deltas[i].startsWith("not"))
                continue;
            FixturePosition p{positions[i], {}, 2, March};
            if (deltas[i].contains("2.5"))
                p.response = lowered(mode, positions[i], 25);
            before << p;
        }
        writeArchive(earlier, mode, before);
        const QDir tv(dir.filePath("tv"));
        writeArchive(tv.path(), Mode::Tv, fixturePositions({3}));
        const QStringList untouched = folderState(dir.path());

        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, now);
        QVERIFY(w);
        // An archive of the other mode is refused, and nothing changes.
        if (sat) {
            o.dialogs.answers << tv.path();
            QVERIFY(activate(w));
            QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
            QCOMPARE(o.boxes.texts,
                     QStringList{"Cannot open archive " + tv.path() + ": a TV archive, not a SAT archive"});
            QCOMPARE(w->positionList()->columnCount(), 6);
            o.boxes.texts.clear();
        }
        o.dialogs.asked.clear();
        o.dialogs.answers << earlier;
        w->compareAction()->trigger();
        QCOMPARE(o.dialogs.asked, QStringList{"Compare With Archive | " + dir.path()});
        QCOMPARE(o.boxes.texts, QStringList());
        const QStringList rows = listed(*w);
        QCOMPARE(rows.value(0),
                 sat ? QString("Position | Name | Downloaded | Marker | Nearest point | Level | "
                               "\u0394 at nearest point")
                     : QString("Position | Caption | Downloaded | Peak | Level | \u0394 at peak"));
        for (qsizetype i = 0; i < positions.size(); ++i)
            QVERIFY2(rows.value(i + 1).endsWith(" | " + deltas[i]), qPrintable(rows.value(i + 1)));
        QVERIFY2(w->summary()->text().endsWith("; compared with " + earlier + ", which has 2 of them"),
                 qPrintable(w->summary()->text()));

        for (qsizetype i = 0; i < positions.size(); ++i) {
            clickRow(*w, int(i));
            const protocol::ReferenceTrace *reference = sat ? o.form2.reference() : o.form4.reference();
            const bool missing = deltas[i].startsWith("not");
            QCOMPARE(reference == nullptr, missing);
            if (missing)
                continue;
            QCOMPARE(reference->downloaded, March);
            QVERIFY(reference->recordName.startsWith(QString("Memory %1").arg(positions[i], 2, 10, QChar('0'))));
            if (sat) {
                const QLabel *delta = child<QLabel>(&o.form2, "LabelDelta");
                QVERIFY(delta->isVisibleTo(&o.form2));
                QCOMPARE(delta->text(), deltas[i]);
            }
        }
        QCOMPARE(o.boxes.texts, QStringList());
        w->close();
        QCOMPARE(folderState(dir.path()), untouched);
    }

    // The report: a first page with the archive and a table of its
    // positions, then a page for each with its picture and settings, on the
    // locale's paper, with its title and creator and no subject, its text
    // selectable.
    void report_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("compared");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("paper");
        QTest::newRow("A4, compared") << "de_DE" << true << 3 << "595 x 842 pts (A4)";
        QTest::newRow("Letter") << "en_US" << false << 3 << "612 x 792 pts (letter)";
        // The table of a full memory still fits on the first page.
        QTest::newRow("A4, 100 positions") << "de_DE" << false << 100 << "595 x 842 pts (A4)";
    }

    void report()
    {
        QFETCH(QString, locale);
        QFETCH(bool, compared);
        QFETCH(int, count);
        QFETCH(QString, paper);
        const QLocale defaultLocale;
        QLocale::setDefault(QLocale(locale));
        QTemporaryDir dir;
        const QString folder = dir.filePath("SAT-2026-09-20-154500");
        const QString earlier = dir.filePath("SAT-2026-03-14-093000");
        // Each row: position, name, the marker where the window puts it after
        // reading the positions in turn, the point nearest the record's marker
        // and its level, and the marker of the readout strip, all as documents
        // write them. Where the record's frequency is no point's, the marker is
        // at the first point when the scroll bar had to move there, else at the
        // frequency with no level.
        QList<QStringList> expected;
        if (count == 3) {
            writeArchive(folder, Mode::Sat, at(September, {0, 5, 12}));
            expected = {{"00", "ASTRA 19E", "11200 MHz, 40.1 dBμV", "11200 MHz", "40.1 dBμV", "11200 MHz, 40.1 dBμV"},
                        {"05", "HOTBIRD H", "11550 MHz, 38.7 dBμV", "11701 MHz", "38.1 dBμV", "11550 MHz, 38.7 dBμV"},
                        {"12", "ASTRA 23E", "11977 MHz", "11978 MHz", "42.0 dBμV", "11977 MHz Frequency"}};
        } else {
            QList<FixturePosition> full;
            for (int p = 0; p < count; ++p) {
                full << FixturePosition{p, memoryResponse(Mode::Sat, 5), 2, September};
                expected << QStringList{QString("%1").arg(p, 2, 10, QChar('0')),
                                        "HOTBIRD H",
                                        p == 0 ? "11550 MHz, 38.7 dBμV" : "11700 MHz",
                                        "11701 MHz",
                                        "38.1 dBμV",
                                        p == 0 ? "11550 MHz, 38.7 dBμV" : "11700 MHz Frequency"};
            }
            writeArchive(folder, Mode::Sat, full);
        }
        writeArchive(earlier, Mode::Sat, {{5, lowered(Mode::Sat, 5, 25), 2, March}});
        const QStringList before = folderState(dir.path());
        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        if (compared) {
            o.dialogs.answers << earlier;
            w->compareAction()->trigger();
        }
        QTemporaryDir out;
        o.dialogs.savePath = out.filePath("report.pdf");
        o.dialogs.asked.clear();
        QVERIFY(activate(w));
        {
            const DetailsAnswers answers;
            QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
        }
        QLocale::setDefault(defaultLocale);
        QCOMPARE(o.dialogs.asked, QStringList{"Save Report As PDF | " + folder + ".pdf | PDF document (*.pdf)"});
        const QString pdf = o.dialogs.savePath;
        QCOMPARE(o.boxes.texts, QStringList{"Report saved as " + QDir::toNativeSeparators(pdf)});
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});

        const QString pages = QString::number(count + 1);
        QCOMPARE(pdfInfo(pdf, "Title"), QString("Archive SAT-2026-09-20-154500 (SAT)"));
        // Qt's PDF writer cannot set a subject; none is patched in after it.
        QCOMPARE(pdfInfo(pdf, "Subject"), QString());
        QCOMPARE(pdfInfo(pdf, "Creator"), QString("Quorvan Color V2.2"));
        QCOMPARE(pdfInfo(pdf, "Page size"), paper);
        QCOMPARE(pdfInfo(pdf, "Pages"), pages);
        run("pdftoppm", {"-r", "10", "-png", readerPath(pdf), readerPath(out.filePath("page"))});
        QCOMPARE(QDir(out.path()).entryList({"page-*.png"}).size(), count + 1);

        const QStringList texts = pdfPages(pdf);
        QCOMPARE(texts.size(), count + 1);
        const QString first = texts[0].simplified();
        // The folders as the system writes them, with backslashes on Windows.
        QVERIFY2(first.startsWith(
                     "Archive SAT-2026-09-20-154500 (SAT) Mode: SAT Folder: " + QDir::toNativeSeparators(folder)
                     + " Downloaded: 2026-09-20 17:45:00+02:00 to 2026-09-20 17:45:00+02:00 Positions: "
                     + QString::number(count) + (compared ? " Compared with: " + QDir::toNativeSeparators(earlier) : "")
                     + " Marker: where the SAT window puts it when it reads the positions in turn."
                     + " Nearest point: the measured point nearest the record's marker; Level and Δ are"
                       " read there. Position Name Marker Nearest point Level"
                     + (compared ? " Δ" : "")),
                 qPrintable(first));
        // No limit judged any position: no verdict.
        QVERIFY2(!first.contains("Verdict"), qPrintable(first));
        // The rows in the archive's order. A hundred stand in two blocks side by
        // side, whose rows poppler reads across the page.
        qsizetype from = 0;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QString row = " " + expected[i].first(5).join(' ');
            if (compared)
                row += i == 1 ? " +2.5 dB" : " not in the compared archive";
            const qsizetype at = first.indexOf(row + ' ', from);
            QVERIFY2(at >= from, qPrintable(row + " after " + first.mid(from)));
            if (count == 3)
                from = at + row.size();
            const QString page = texts[i + 1].simplified();
            const QString &number = expected[i][0];
            // The heading and the settings give the time of download alike.
            QVERIFY2(page.startsWith("Memory " + number + ' ' + expected[i][1] + ", 2026-09-20 17:45:00+02:00 "),
                     qPrintable(page));
            QVERIFY2(page.contains(" Downloaded: 2026-09-20 17:45:00+02:00 "), qPrintable(page));
            // The chart's own labels are text too.
            QVERIFY2(page.contains("Memory:" + number), qPrintable(page));
            QVERIFY2(page.contains("Memory position: " + number + " Name: " + expected[i][1]), qPrintable(page));
            QVERIFY2(page.contains("Marker: " + expected[i][2] + " Nearest point: " + expected[i][3] + ", "
                                   + expected[i][4]),
                     qPrintable(page));
            QVERIFY2(page.contains("Nearest point: the measured point nearest the record's marker"), qPrintable(page));
            QVERIFY2(page.contains(QString("Page %1 of %2").arg(i + 2).arg(pages)), qPrintable(page));
            QCOMPARE(page.contains("Δ at nearest point: +2.5 dB"), compared && i == 1);
            QCOMPARE(page.contains("Reference: Memory 05 HOTBIRD H"), compared && i == 1);
            // The picture's readout strip, in its own words.
            QVERIFY2(page.contains("Marker: " + expected[i][5]), qPrintable(page));
            QVERIFY2(page.contains("Frequency in MHz (left axis), level in dBμV (bottom axis)"), qPrintable(page));
            QCOMPARE(page.contains("Difference at marker: +2.5 dB"), compared && i == 1);
        }
        QCOMPARE(folderState(dir.path()), before);
    }

#ifndef Q_OS_WIN
    // A record's marker reads the same in the window, in the pictures of the
    // window and of the archive, in the archive's list and in its report: 00,
    // whose marker the window finds on point 103, then the record at 42 and
    // again at 43. Read after 00, 42's marker goes to point 0 with the scroll
    // bar; read after 42, 43's stays at the record's frequency on no point, and
    // the window's level readout keeps what it showed. The point nearest the
    // record's marker, the last point included, is the list's and the report's
    // own reading, the same for both.
    void oneMarkerEverywhere_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("pointZero");
        QTest::addColumn<QString>("pointZeroLevel");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("nearest");
        QTest::addColumn<QString>("nearestLevel");
        QTest::newRow("on the last point") << markerRecord(0, 2150, {{0, 374}, {246, 379}, {247, 373}}).text() << "950"
                                           << "37.4" << "2150" << "2150" << "37.3";
        QTest::newRow("on no point") << markerRecord(9750, 1100, {{0, 386}, {30, 379}, {31, 381}}).text() << "10700"
                                     << "38.6" << "10850" << "10851" << "38.1";
        QTest::newRow("C-band") << markerRecord(-5150, 1040, {{0, 361}, {18, 357}, {19, 353}}).text() << "-4200"
                                << "36.1" << "-4110" << "-4108" << "35.3";
    }

    void oneMarkerEverywhere()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, pointZero);
        QFETCH(QString, pointZeroLevel);
        QFETCH(QString, marker);
        QFETCH(QString, nearest);
        QFETCH(QString, nearestLevel);
        AppRig rig;
        rig.instrument->withEngine([&](sim::Engine &e) {
            sim::Memory &memory = e.memory(sim::Mode::Sat);
            const sim::MemoryRecord first = *memory.positions[0];
            memory.positions = {};
            memory.positions[0] = first;
            sim::MemoryRecord r;
            r.rawText = record;
            memory.positions[42] = r;
            memory.positions[43] = r;
        });
        rig.chooseSat();
        windows::TForm1 &f = *rig.form1;
        QTemporaryDir parent;
        const QString folder = saveAllPositions(rig, parent.path());
        QVERIFY(!folder.isEmpty());
        rig.boxes.texts.clear();

        // Each reading as the window's readouts write it, and as documents do: a picture's strip and the report.
        const QStringList markers{pointZero + "MHz, " + pointZeroLevel + " dBuV", marker + "MHz"};
        const QStringList documentMarkers{pointZero + " MHz, " + pointZeroLevel + " dBµV", marker + " MHz"};
        const QStringList strips{"Marker: " + documentMarkers[0], "Marker: " + documentMarkers[1]};
        const QString nearestText = nearest + " MHz, " + nearestLevel + " dBµV";
        const auto asRead = [](const QString &text) { return text.normalized(QString::NormalizationForm_KC); };

        ScriptedDialogs &dialogs = rig.dialogs;
        ArchiveWindow *w = pressOpenArchive(f, dialogs, folder);
        QVERIFY(w);
        const QStringList rows = listed(*w);
        QCOMPARE(rows.value(0).section(" | ", 3), QString("Marker | Nearest point | Level"));
        QTemporaryDir exports;
        for (int i = 1; i < 3; ++i) {
            const QString number = QString::number(41 + i);
            QCOMPARE(rows.value(i + 1).section(" | ", 3),
                     markers[i - 1] + " | " + nearest + "MHz | " + nearestLevel + " dBuV");

            // The picture "Save All Positions..." drew.
            const QString base = "SAT-" + number + "-MARKER_TEST";
            const SvgContent archived = readSvg(readAll(QDir(folder).filePath(base + ".svg")));
            QVERIFY2(archived.textsOnly().contains(strips[i - 1]), qPrintable(archived.textsOnly().join(" | ")));
        }

        // The window, reading the positions in the list's order.
        const QLabel *label8 = child<QLabel>(rig.form2.get(), "Label8");
        const QLabel *label9 = child<QLabel>(rig.form2.get(), "Label9");
        for (int i = 0; i < 3; ++i) {
            const QString levelBefore = label9->text();
            clickRow(*w, i);
            QVERIFY(rig.form2->isVisible());
            if (i == 0)
                continue;
            QCOMPARE(label8->text(), markers[i - 1].section(',', 0, 0));
            QCOMPARE(label9->text(), i == 1 ? pointZeroLevel + " dBuV " : levelBefore);
            dialogs.savePath = exports.filePath("window.svg");
            chartAction(rig.form2.get(), "Save Picture As...")->trigger();
            QVERIFY(readSvg(readAll(dialogs.savePath)).textsOnly().contains(strips[i - 1]));
        }

        dialogs.savePath = exports.filePath("report.pdf");
        QVERIFY(activate(w));
        {
            const DetailsAnswers answers;
            QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
        }
        QCOMPARE(rig.boxes.texts, QStringList{"Report saved as " + dialogs.savePath});
        const QStringList pages = pdfPages(dialogs.savePath);
        QCOMPARE(pages.size(), 4);
        const QString first = pages[0].simplified();
        for (int i = 1; i < 3; ++i) {
            const QString number = QString::number(41 + i);
            const QString row = asRead(number + " MARKER TEST " + documentMarkers[i - 1] + ' ' + nearest + " MHz "
                                       + nearestLevel + " dBµV");
            QVERIFY2(first.contains(row), qPrintable(row + " in " + first));
            const QString page = pages[i + 1].simplified();
            QVERIFY2(page.startsWith("Memory " + number + " MARKER TEST"), qPrintable(page));
            QVERIFY2(page.contains(asRead("Marker: " + documentMarkers[i - 1] + " Nearest point: " + nearestText)),
                     qPrintable(page));
            QVERIFY2(page.contains(asRead(strips[i - 1])), qPrintable(page));
        }
        w->close();
    }
#endif

    // With limits for SAT, the list has a column of verdicts at the marker the
    // archive read for each position, the summary names the limits, and the
    // report says both on its first page and on each position's, in its
    // settings and its picture's strip; 00 is above the maximum, 05 at the
    // minimum, and 12's marker is on no point, with no level to judge. New
    // limits judge the list anew. Without limits none of it says "Verdict".
    void verdictsInListAndReport_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::newRow("limits") << true;
        QTest::newRow("none") << false;
    }

    void verdictsInListAndReport()
    {
        QFETCH(bool, limited);
        QTemporaryDir dir;
        const QString folder = dir.filePath("SAT-2026-09-20-154500");
        writeArchive(folder, Mode::Sat, at(September, {0, 5, 12}));
        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        QCOMPARE(listed(*w).value(0).section(" | ", 3), QString("Marker | Nearest point | Level"));
        QVERIFY(!w->summary()->text().contains("judged"));
        const QStringList verdicts{"Fail", "Pass", "none"};
        if (limited) {
            o.form2.setLimits(protocol::Limits{38.7, 40.0});
            const QStringList rows = listed(*w);
            QCOMPARE(rows.value(0).section(" | ", 3), QString("Marker | Nearest point | Level | Verdict"));
            for (int i = 0; i < 3; ++i)
                QCOMPARE(rows.value(i + 1).section(" | ", 6), verdicts[i]);
            QVERIFY2(w->summary()->text().endsWith("; judged against minimum 38.7 dBµV, maximum 40.0 dBµV"),
                     qPrintable(w->summary()->text()));
        }

        QTemporaryDir out;
        pressSaveReport(*w, o.dialogs, out.filePath("report.pdf"));
        QCOMPARE(o.boxes.texts, QStringList{"Report saved as " + QDir::toNativeSeparators(o.dialogs.savePath)});
        const QStringList texts = pdfPages(o.dialogs.savePath);
        QCOMPARE(texts.size(), 4);
        const QString first = texts[0].simplified();
        if (!limited) {
            for (const QString &page : texts)
                QVERIFY2(!page.contains("Verdict") && !page.contains("Limit"), qPrintable(page));
            w->close();
            return;
        }
        QVERIFY2(first.contains("Limits: minimum 38.7 dBμV, maximum 40.0 dBμV"), qPrintable(first));
        QVERIFY2(first.contains("Position Name Marker Nearest point Level Verdict "), qPrintable(first));
        const QStringList rows{"00 ASTRA 19E 11200 MHz, 40.1 dBμV 11200 MHz 40.1 dBμV Fail",
                               "05 HOTBIRD H 11550 MHz, 38.7 dBμV 11701 MHz 38.1 dBμV Pass",
                               "12 ASTRA 23E 11977 MHz 11978 MHz 42.0 dBμV none"};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(first.contains(' ' + rows[i]), qPrintable(rows[i] + " in " + first));
            const QString page = texts[i + 1].simplified();
            QVERIFY2(
                page.contains("Limit minimum: 38.7 dBμV Limit maximum: 40.0 dBμV Verdict at marker: " + verdicts[i]),
                qPrintable(page));
            // The strip's own row.
            QVERIFY2(page.contains("Limits: minimum 38.7 dBμV, maximum 40.0 dBμV Verdict at marker: " + verdicts[i]),
                     qPrintable(page));
        }
        w->close();
    }

    // The positions selected in the list, with Ctrl and Shift, overlay in the
    // mode's overlay window in the list's order, each named in the legend;
    // a ninth is refused and the overlay stays as it was.
    void overlaysTheSelection_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QList<int>>("memory");
        QTest::newRow("SAT") << Mode::Sat << QList<int>{0, 1, 2, 5, 7, 12, 33, 98};
        QTest::newRow("TV") << Mode::Tv << QList<int>{0, 3, 4, 10, 61};
    }

    void overlaysTheSelection()
    {
        QFETCH(Mode, mode);
        QFETCH(QList<int>, memory);
        const bool sat = mode == Mode::Sat;
        // Nine positions, 10 to 18, with the records of the memory in turn.
        QList<FixturePosition> positions;
        for (int i = 0; i < 9; ++i)
            positions << FixturePosition{10 + i, memoryResponse(mode, memory[i % memory.size()])};
        QTemporaryDir dir;
        writeArchive(dir.path(), mode, positions);

        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, dir.path());
        QVERIFY(w);
        QTreeWidget *list = w->positionList();
        QVERIFY(!w->overlayAction()->isEnabled());
        // Rows 0 to 2 with Shift, then 3 to 7 with Ctrl, from the last to the first.
        clickRow(*w, 0);
        const auto clickWith = [&](int row, Qt::KeyboardModifier key) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, key,
                              list->visualItemRect(list->topLevelItem(row)).center());
        };
        clickWith(2, Qt::ShiftModifier);
        for (int row = 7; row >= 3; --row)
            clickWith(row, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), 8);
        // The position clicked last is the one shown.
        const chart::Tsp_XYLine *shown
            = child<chart::Tsp_XYLine>(sat ? static_cast<QWidget *>(&o.form2) : &o.form4, "sp_XYLine1");
        const protocol::RecordView row3 = w->archive().positions[3].view;
        QCOMPARE(sat ? shown->GetX(0) : shown->GetY(0),
                 std::visit([](const auto &v) { return v.record.LevelValues[0]; }, row3));

        // The list's context menu, opened with the mouse; it runs its own event loop.
        QStringList entries;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
                poll.stop();
                entries = entriesOf(menu);
                choose(menu, "Overlay Selected Positions");
            }
        });
        poll.start(10);
        const QPoint at = list->visualItemRect(list->topLevelItem(4)).center();
        windowMouse(list->viewport(), QEvent::MouseButtonPress, Qt::RightButton, at);
        windowMouse(list->viewport(), QEvent::MouseButtonRelease, Qt::RightButton, at);
        QCOMPARE(entries,
                 (QStringList{"Compare With Archive... | Ctrl+R | enabled", "Save Report As PDF... | Ctrl+P | enabled",
                              "Overlay Selected Positions | Ctrl+L | enabled"}));
        windows::OverlayWindow *overlay = sat ? &o.form2.overlay() : &o.form4.overlay();
        QTRY_VERIFY(overlay->isVisible());
        QCOMPARE(overlay->windowTitle(), sat ? "SAT Overlay" : "TV Overlay");
        const auto legend = [&] {
            QStringList rows;
            for (int k = 1; k <= 8; ++k) {
                const auto *line = child<chart::Tsp_XYLine>(overlay, qPrintable(QString("overlayTrace%1").arg(k)));
                rows << line->Title() + " | " + QString::number(line->Count());
            }
            return rows;
        };
        // Each named as the list names it, with its time of download to the minute.
        QStringList expected;
        for (int row = 0; row < 8; ++row) {
            const QTreeWidgetItem *item = list->topLevelItem(row);
            const QString name = item->text(1);
            expected << QString("Trace: Memory %1%2, %3 | 248")
                            .arg(10 + row)
                            .arg(sat && !name.isEmpty() ? " " + name : QString(), item->text(2).left(16));
        }
        QCOMPARE(legend(), expected);
        QCOMPARE(o.boxes.texts, QStringList());

        // The ninth, with Ctrl, and Ctrl+L in the list.
        clickWith(8, Qt::ControlModifier);
        QVERIFY(activate(w));
        QTest::keyClick(list, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(o.boxes.texts, QStringList{"Cannot overlay 9 positions: an overlay draws at most 8 traces."});
        QCOMPARE(legend(), expected);
        w->close();
    }

    // A memory name holds whatever the meter keeps, a comma too: the page still
    // lists every setting after it.
    void reportOfANameWithAComma()
    {
        sim::MemoryRecord record = *sim::defaultSatMemory().positions[5];
        sim::SatSettings settings;
        settings.name = "SES, 5E";
        record.header = sim::satHeader(settings);
        QTemporaryDir dir;
        const QString folder = dir.filePath("SAT-2026-09-20-154500");
        writeArchive(folder, Mode::Sat, {{5, record.text(), 2, September}});
        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        QTemporaryDir out;
        pressSaveReport(*w, o.dialogs, out.filePath("report.pdf"));
        QCOMPARE(o.boxes.texts, QStringList{"Report saved as " + QDir::toNativeSeparators(o.dialogs.savePath)});
        const QStringList texts = pdfPages(o.dialogs.savePath);
        QCOMPARE(texts.size(), 2);
        const QString page = texts[1].simplified();
        QVERIFY2(page.contains("Memory position: 05 Name: SES, 5E LNB: 13 V 22 kHz tone: off Start: 10700 MHz"),
                 qPrintable(page));
        // The time of download in local time, as the page's heading gives it.
        QVERIFY2(page.startsWith("Memory 05 SES, 5E, 2026-09-20 17:45:00+02:00 "), qPrintable(page));
        QVERIFY2(page.contains("Downloaded: 2026-09-20 17:45:00+02:00"), qPrintable(page));
    }

    // A cancel while the report is written leaves nothing: a file of that
    // name keeps what it held. A report that cannot be written says why.
    void cancelAndFailure()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("archive");
        writeArchive(folder, Mode::Sat, copiesOfFive(40));
        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        QTemporaryDir out;
        o.dialogs.savePath = out.filePath("report.pdf");
        writeFileOrDie(o.dialogs.savePath, "old report");

        QStringList labels;
        QString title;
        int width = 0;
        const DetailsAnswers answers;
        whileProgress([&] { w->reportAction()->trigger(); },
                      [&](QProgressDialog *progress) {
                          labels << progress->labelText();
                          title = progress->windowTitle();
                          width = progress->width();
                          if (progress->labelText() == "Writing page 3 of 41...")
                              QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
                      });
        QVERIFY2(labels.contains("Writing page 3 of 41..."), qPrintable(labels.join(", ")));
        // Wide enough for its title beside the title bar's icon and buttons.
        QCOMPARE(title, QString("Save Report As PDF"));
        const QString why = roomForTitle(title, width);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(!labels.contains("Writing page 5 of 41..."));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(o.boxes.texts, QStringList());
        QCOMPARE(readAll(o.dialogs.savePath), QByteArray("old report"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});

        o.dialogs.savePath = out.filePath("missing/report.pdf");
        w->reportAction()->trigger();
        QCOMPARE(o.boxes.texts, QStringList{"Cannot save " + o.dialogs.savePath + ": No such file or directory"});
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"report.pdf"});
    }

    // "Save Report As PDF..." first asks for the report's details, typed into
    // the dialog's fields: they head the first page, above the table, and are
    // there again when the next report asks. A box says where the report went.
    // A cancel there asks for no file and writes nothing.
    void reportDetails()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("SAT-2026-09-20-154500");
        writeArchive(folder, Mode::Sat, at(September, {0, 5, 12}));
        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        QTemporaryDir out;
        o.dialogs.savePath = out.filePath("report.pdf");
        o.dialogs.asked.clear();
        const render::ReportDetails typed{"Kabel & Satellit <GmbH>", "Hauptstraße 5, Dach", "J. Brenner",
                                          "Dish realigned.\nLNB replaced, 13V checked"};
        QVERIFY(activate(w));
        {
            const DetailsAnswers answers([](QDialog &dialog) {
                QTest::keyClicks(field<QLineEdit>(dialog, "customer"), "Kabel & Satellit <GmbH>");
                QTest::keyClicks(field<QLineEdit>(dialog, "site"), "Hauptstraße 5, Dach");
                QTest::keyClicks(field<QLineEdit>(dialog, "technician"), "J. Brenner");
                QPlainTextEdit *notes = field<QPlainTextEdit>(dialog, "notes");
                QTest::keyClicks(notes, "Dish realigned.");
                QTest::keyClick(notes, Qt::Key_Return);
                QTest::keyClicks(notes, "LNB replaced, 13V checked");
            });
            QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
            QCOMPARE(answers.titles, QStringList{"Report Details"});
            QCOMPARE(answers.opened, QList<render::ReportDetails>{render::ReportDetails{}});
        }
        const QString pdf = o.dialogs.savePath;
        QCOMPARE(o.dialogs.asked, QStringList{"Save Report As PDF | " + folder + ".pdf | PDF document (*.pdf)"});
        QCOMPARE(o.boxes.texts, QStringList{"Report saved as " + QDir::toNativeSeparators(pdf)});
        const QString first = pdfPages(pdf).value(0);
        QVERIFY2(first.simplified().startsWith(
                     "Archive SAT-2026-09-20-154500 (SAT) Customer: Kabel & Satellit <GmbH> Site: Hauptstraße 5, Dach"
                     " Technician: J. Brenner Notes: Dish realigned. LNB replaced, 13V checked Mode: SAT Folder: "
                     + QDir::toNativeSeparators(folder)),
                 qPrintable(first));
        // The notes keep their lines, beside the column of values.
        const QStringList lines = first.split(u'\n');
        const qsizetype notesAt = lines.indexOf(QRegularExpression("^Notes: +Dish realigned\\.$"));
        QVERIFY2(notesAt >= 0, qPrintable(first));
        QCOMPARE(lines.value(notesAt + 1).trimmed(), QString("LNB replaced, 13V checked"));
        QCOMPARE(lines.value(notesAt + 1).indexOf(u'L'), lines.value(notesAt).indexOf(u'D'));
        o.boxes.texts.clear();
        o.dialogs.asked.clear();

        // The next report opens with them; its cancel asks for nothing more and writes nothing.
        o.dialogs.savePath = out.filePath("next.pdf");
        const QStringList before = folderState(out.path());
        {
            const DetailsAnswers answers({}, QDialogButtonBox::Cancel);
            w->reportAction()->trigger();
            QCOMPARE(answers.opened, QList<render::ReportDetails>{typed});
        }
        QCOMPARE(o.dialogs.asked, QStringList());
        QCOMPARE(o.boxes.texts, QStringList());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(folderState(out.path()), before);

        // What a cancel left is what was kept, for the archive's next window too.
        // Gone at once, so that the next window cannot take its address.
        delete w;
        w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        {
            const DetailsAnswers answers([](QDialog &dialog) {
                QLineEdit *site = field<QLineEdit>(dialog, "site");
                site->selectAll();
                QTest::keyClicks(site, "Mast 2");
            });
            w->reportAction()->trigger();
            QCOMPARE(answers.opened, QList<render::ReportDetails>{typed});
        }
        QVERIFY2(pdfPages(o.dialogs.savePath).value(0).simplified().contains("Technician: J. Brenner Notes:"),
                 "the site changed alone");
        QVERIFY(pdfPages(o.dialogs.savePath).value(0).simplified().contains(" Site: Mast 2 Technician:"));
        w->close();
    }

    // The details are the user's text, or whatever the settings hold: never
    // markup, one line each but for the notes, and cut to the page, so that the
    // first page keeps its layout and its table of every position.
    void detailsAsOutsideText()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("SAT-2026-09-20-154500");
        writeArchive(folder, Mode::Sat, copiesOfFive(100));
        QSettings settings;
        settings.setValue("report/customer", QString("Customer ").repeated(40) + "END");
        settings.setValue("report/site", "Roof\nNorth\r\nTower\tWest\u2028East\x01");
        settings.setValue("report/technician", "<b>Jo</b> &amp; (Tech) \\ %%EOF");
        settings.setValue("report/notes",
                          "First line\r\n" + QString("word ").repeated(300) + QString(200, u'x') + "\nlast line");
        settings.sync();

        Offline o;
        ArchiveWindow *w = pressOpenArchive(o.form1, o.dialogs, folder);
        QVERIFY(w);
        QTemporaryDir out;
        o.dialogs.savePath = out.filePath("report.pdf");
        {
            const DetailsAnswers answers;
            w->reportAction()->trigger();
            QCOMPARE(answers.opened.size(), 1);
            QCOMPARE(answers.opened[0].technician, QString("<b>Jo</b> &amp; (Tech) \\ %%EOF"));
        }
        const QString pdf = o.dialogs.savePath;
        QCOMPARE(o.boxes.texts, QStringList{"Report saved as " + QDir::toNativeSeparators(pdf)});
        QCOMPARE(pdfInfo(pdf, "Pages"), QString("101"));
        const QString first = pdfPages(pdf).value(0);
        const QStringList lines = first.split(u'\n');
        const auto lineOf = [&](const QString &start) {
            for (const QString &line : lines) {
                if (line.startsWith(start))
                    return line.simplified();
            }
            return QString();
        };
        const QString customer = lineOf("Customer:");
        QVERIFY2(customer.startsWith("Customer: Customer Customer") && customer.endsWith("..."), qPrintable(first));
        QVERIFY(!first.contains("END"));
        QCOMPARE(lineOf("Site:"), QString("Site: Roof North Tower West East"));
        QCOMPARE(lineOf("Technician:"), QString("Technician: <b>Jo</b> &amp; (Tech) \\ %%EOF"));
        // The notes in six lines at most, the last cut.
        const qsizetype notesAt = lines.indexOf(QRegularExpression("^Notes: +First line$"));
        QVERIFY2(notesAt >= 0, qPrintable(first));
        QVERIFY2(lines.value(notesAt + 5).trimmed().endsWith("..."), qPrintable(first));
        QVERIFY2(lines.value(notesAt + 6).startsWith("Mode:"), qPrintable(first));
        QVERIFY(!first.contains("last line"));
        // Every position on the first page, and every word inside its margins.
        for (int p = 0; p < 100; ++p) {
            const QString row = QString(" %1 HOTBIRD H ").arg(p, 2, 10, QChar('0'));
            QVERIFY2(first.simplified().contains(row), qPrintable(row));
        }
        const PdfWords words = pdfWords(pdf, 1);
        QVERIFY(words.words.size() > 500);
        // 20 mm margins, with a rounding of the writer's.
        const double margin = 20 / 25.4 * 72 - 0.5;
        const QRectF inside(QPointF(margin, margin), words.page - QSizeF(2 * margin, 2 * margin));
        for (const auto &[box, text] : words.words)
            QVERIFY2(inside.contains(box), qPrintable(text));
        w->close();
    }

    // A verdict column stands in the summary when a limit judged a position,
    // with each position's verdict in its row, and not otherwise.
    void verdictColumn_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("verdicts");
        QTest::addColumn<QStringList>("ends");
        QTest::newRow("no limits") << QList<std::optional<QString>>{} << QStringList{"dBμV", "dBμV", "dBμV"};
        QTest::newRow("none judged") << QList<std::optional<QString>>{std::nullopt, std::nullopt, std::nullopt}
                                     << QStringList{"dBμV", "dBμV", "dBμV"};
        QTest::newRow("judged") << QList<std::optional<QString>>{"Pass", std::nullopt, "Fail"}
                                << QStringList{"Pass", "dBμV", "Fail"};
    }

    void verdictColumn()
    {
        QFETCH(QList<std::optional<QString>>, verdicts);
        QFETCH(QStringList, ends);
        QTemporaryDir dir;
        const QString folder = dir.filePath("SAT-2026-09-20-154500");
        writeArchive(folder, Mode::Sat, at(September, {0, 5, 12}));
        const files::OpenedArchive archive = files::readArchive(folder);
        QCOMPARE(archive.positions.size(), 3);
        Offline o;
        render::ChartPictures pictures(o.form2.viewSettings(), o.form2.chartSize(), o.form4.chartSize());
        const QString pdf = dir.filePath("report.pdf");
        render::ReportJob job({archive, nullptr, {}, verdicts}, pictures, QPageSize(QPageSize::A4), pdf);
        const render::ReportResult result = job.run();
        QVERIFY(!result.cancelled && !result.writeError);
        const QStringList lines = pdfPages(pdf).value(0).split(u'\n');
        const qsizetype header = lines.indexOf(QRegularExpression("^Position +Name .*"));
        QVERIFY(header >= 0);
        QCOMPARE(lines[header].simplified().endsWith("Level Verdict"), ends.contains("Pass"));
        QVERIFY(lines[header].simplified().endsWith(ends.contains("Pass") ? "Verdict" : "Level"));
        for (qsizetype i = 0; i < ends.size(); ++i)
            QVERIFY2(lines.value(header + 1 + i).trimmed().endsWith(ends[i]), qPrintable(lines.value(header + 1 + i)));
    }

private:
    // The details kept for the next report and the limits, this test's own.
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestAppArchiveWindow)
#include "tst_app_archivewindow.moc"
