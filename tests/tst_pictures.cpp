#include "chart/xyplot.h"
#include "files/reference.h"
#include "protocol/views.h"
#include "render/charts.h"
#include "sim/memory.h"
#include "support/boxrecorder.h"
#include "support/chartmenu.h"
#include "support/documenttime.h"
#include "support/picturecompare.h"
#include "support/readers.h"
#include "support/scripteddialogs.h"
#include "support/simviews.h"
#include "support/svgread.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// What the charts' pictures show beside the trace: the legend above the field,
// and the readings in the strip under a saved picture.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void legendStandsAboveTheField_data();
    void legendStandsAboveTheField();
    void stripCarriesTheReadings_data();
    void stripCarriesTheReadings();
    void copyStaysTheChartAlone_data();
    void copyStaysTheChartAlone();
    void recordPictureDrawsIntoAnyRect();
    void hostileNameLeavesValidFiles_data();
    void hostileNameLeavesValidFiles();
};

namespace {

const QDateTime kRead(QDate(2026, 12, 26), QTime(3, 11));
const QDateTime kEarlier(QDate(2026, 12, 26), QTime(3, 8));

enum Kind { Sat, Tv };

// A chart window showing records of the simulated meter, saving through its own
// menu and shortcuts.
struct ChartWindow
{
    explicit ChartWindow(Kind kind)
        : kind(kind)
    {
        if (kind == Sat)
            window = std::make_unique<windows::TForm2>(boxes, dialogs);
        else
            window = std::make_unique<windows::TForm4>(boxes, dialogs);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    chart::Tsp_XYPlot *chart() const { return window->findChild<chart::Tsp_XYPlot *>(); }
    windows::TForm2 *sat() const { return static_cast<windows::TForm2 *>(window.get()); }
    windows::TForm4 *tv() const { return static_cast<windows::TForm4 *>(window.get()); }

    protocol::SatView satRecord(int position, const QDateTime &time) const
    {
        return *protocol::satView(position, sim::defaultSatMemory().record(position), time);
    }
    protocol::TvView tvRecord(int position, const QDateTime &time) const
    {
        return *protocol::tvView(position, sim::defaultTvMemory().record(position), time);
    }
    void showRecord(int position, const QDateTime &time)
    {
        if (kind == Sat)
            sat()->showRecord(satRecord(position, time));
        else
            tv()->showRecord(tvRecord(position, time));
    }
    void setReference(int position, const QDateTime &time)
    {
        showRecord(position, time);
        QMenu *menu = rightClickMenu(chart(), chart()->fieldRect().center());
        QVERIFY(menu);
        choose(menu, QStringLiteral("Set As Reference"));
    }
    const protocol::ReferenceTrace *reference() const { return kind == Sat ? sat()->reference() : tv()->reference(); }
    // "Save Picture As..." to `path` with Ctrl+S; the file written.
    QByteArray savePicture(const QString &path)
    {
        dialogs.answers = {path};
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return {};
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QFile file(path);
        return boxes.texts.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Kind kind;
    BoxRecorder boxes;
    ScriptedDialogs dialogs;
    std::unique_ptr<QMainWindow> window;
};

// The box of a text drawn at its baseline in the chart's font of the given weight.
QRectF textBox(const SvgContent::Text &text, const QFont &chartFont)
{
    QFont font = chartFont;
    font.setWeight(QFont::Weight(text.weight));
    const QFontMetrics fm(font);
    return QRectF(text.baseline.x(), text.baseline.y() - fm.ascent(), fm.horizontalAdvance(text.text), fm.height());
}

// Pixels of text and lines, antialiased or not.
int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 && qAlpha(image.pixel(x, y)) == 255;
    return dark;
}

// A program's run on a file: its exit code, then what it said on standard error.
QString toolRun(const QString &tool, const QStringList &arguments)
{
    const ReaderRun run = runReader(readerProgram(tool), arguments, 30000);
    return run.exitCode < 0 ? QStringLiteral("did not end")
                            : QString::number(run.exitCode) + QString::fromUtf8(run.err);
}

// What poppler reads of a PDF: its text, laid out as on the page, or its information.
QString poppler(const char *tool, const QString &path)
{
    const QString file = readerPath(path);
    const ReaderRun run
        = runReader(readerProgram(QLatin1String(tool)),
                    tool == QByteArray("pdftotext") ? QStringList{"-layout", file, "-"} : QStringList{file}, 30000);
    if (run.exitCode != 0)
        return QString();
    // Ligatures such as "ff" come out as the ligature's own character: compare in compatibility form.
    return QString::fromUtf8(run.out).normalized(QString::NormalizationForm_KC);
}

}

void TestPictures::legendStandsAboveTheField_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("rows");

    // Each record set as its own reference, read again later: the rows differ by their roles.
    QTest::newRow("SAT") << int(Sat) << 5
                         << QStringList{"Trace: Memory 05 HOTBIRD H, 2026-12-26 03:11",
                                        "Reference: Memory 05 HOTBIRD H, 2026-12-26 03:08"};
    QTest::newRow("TV") << int(Tv) << 3
                        << QStringList{"Trace: Memory 03, 2026-12-26 03:11", "Reference: Memory 03, 2026-12-26 03:08"};
}

void TestPictures::legendStandsAboveTheField()
{
    QFETCH(int, kind);
    QFETCH(int, position);
    QFETCH(QStringList, rows);

    ChartWindow w{Kind(kind)};
    chart::Tsp_XYPlot *chart = w.chart();
    w.showRecord(position, kRead);
    const QRect before = chart->geometry();
    const QSize windowBefore = w.window->size();
    // The screen, buffered or not, shows what a fresh drawing of the chart shows.
    const auto screen = [chart] { return chart->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    const auto fresh
        = [chart] { return chart->rasterPicture(chart->devicePixelRatioF()).convertToFormat(QImage::Format_ARGB32); };
    w.setReference(position, kEarlier);
    QVERIFY(!chart->legendRect().isEmpty());
    QCOMPARE(screen(), fresh());
    w.showRecord(position, kRead);

    // The windows and their charts keep their layout; the legend takes room inside the chart, outside the field.
    QCOMPARE(w.window->size(), windowBefore);
    QCOMPARE(chart->geometry(), before);
    const QRect field = chart->fieldRect();
    const QRect legend = chart->legendRect();
    QVERIFY(!legend.isEmpty());
    QVERIFY2(legend.bottom() < field.top(),
             qPrintable(QStringLiteral("legend %1, field top %2").arg(QDebug::toString(legend)).arg(field.top())));
    // On the screen the legend is drawn there: its text, and the reference's sample in the reference's blue.
    const QImage shown = screen();
    QCOMPARE(shown, fresh());
    QVERIFY(countColour(shown, legend, QColor(0x30, 0x90, 0xff)) >= 20);
    QVERIFY(darkPixels(shown, legend) > 100);

    // In the saved SVG, read as a viewer does: the field's fill where the window has its field, the two
    // rows above it, and no text of any kind on the field.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SvgContent saved = readSvg(w.savePicture(dir.filePath(QStringLiteral("chart.svg"))));
    QVERIFY2(saved.error.isEmpty() && !saved.texts.isEmpty(), qPrintable(saved.error + w.boxes.texts.join(u'\n')));

    // The archive draws its pictures with the same layout.
    const SvgContent archived = [&] {
        const QSize satSize = kind == Sat ? chart->size() : QSize(482, 460);
        const QSize tvSize = kind == Tv ? chart->size() : QSize(617, 385);
        render::ChartPictures pictures({}, satSize, tvSize, kind == Sat ? w.reference() : nullptr,
                                       kind == Tv ? w.reference() : nullptr);
        return readSvg(kind == Sat ? pictures.picture(w.satRecord(position, kRead))
                                   : pictures.picture(w.tvRecord(position, kRead)));
    }();

    for (const SvgContent *svg : {&saved, &archived}) {
        const bool fieldFilled = std::any_of(svg->rects.cbegin(), svg->rects.cend(), [&](const SvgContent::Rect &r) {
            return r.rect == QRectF(field) && r.fill == QLatin1String("#ffffff");
        });
        QVERIFY(fieldFilled);
        for (const QString &row : rows) {
            const SvgContent::Text *text = svg->find(row);
            QVERIFY2(text, qPrintable(row + " not in " + svg->textsOnly().join(" | ")));
            const QRectF box = textBox(*text, chart->font());
            QVERIFY2(box.bottom() <= field.top() && box.top() >= 0, qPrintable(row + QDebug::toString(box)));
        }
        QVERIFY(svg->find(rows[0])->baseline.y() < svg->find(rows[1])->baseline.y());
        for (const SvgContent::Text &text : svg->texts) {
            QVERIFY2(!textBox(text, chart->font()).intersects(QRectF(field)), qPrintable(text.text));
        }
        // The samples of the two lines: a black and a blue stroke 20 pixels long beside the rows.
        int samples = 0;
        for (const SvgContent::Rect &r : svg->rects) {
            if (r.rect.width() == 20 && r.rect.height() == 1) {
                ++samples;
                QVERIFY(!r.rect.intersects(QRectF(field)));
                QVERIFY(r.fill == QLatin1String("#000000") || r.fill == QLatin1String("#3090ff"));
            }
        }
        QCOMPARE(samples, 2);
    }

    // Without the reference the legend goes, on the screen as well, and the field has its room back.
    QMenu *menu = rightClickMenu(chart, field.center());
    QVERIFY(menu);
    choose(menu, QStringLiteral("Clear Reference"));
    QVERIFY(chart->legendRect().isEmpty());
    QVERIFY(chart->fieldRect().top() < field.top());
    QCOMPARE(screen(), fresh());
}

void TestPictures::stripCarriesTheReadings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<bool>("cursorOff");
    // The point the marker is moved to; -1 leaves it where the read put it.
    QTest::addColumn<int>("markerPoint");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("absent");

    const QString satUnits = "Frequency in MHz (left axis), level in dBµV (bottom axis)";
    const QString tvUnits = "Frequency in MHz (bottom axis), level in dBµV (left axis)";
    const QStringList sat05{"SAT",
                            "Memory 05 HOTBIRD H, " + documentTime(kRead),
                            "LNB: 13 V",
                            "22 kHz tone: on",
                            "Start: 11550 MHz",
                            "Stop: 12750 MHz",
                            "Span: 1200 MHz",
                            satUnits};
    // The record's marker frequency, 11700 MHz, is none of its points: the read moves the scroll
    // bar and with it the marker to point 0, 11550 MHz at 38.7 dBµV.
    QTest::newRow("SAT, SVG") << int(Sat) << "svg" << false << false << -1
                              << sat05 + QStringList{"Marker: 11550 MHz, 38.7 dBµV"} << QStringList{"Reference:"};
    QTest::newRow("SAT, PDF") << int(Sat) << "pdf" << false << false << -1
                              << sat05 + QStringList{"Marker: 11550 MHz, 38.7 dBµV"} << QStringList{"Reference:"};
    const QString reference02 = "Reference: Memory 02 HOTBIRD 13E, " + documentTime(kEarlier);
    // Point 40 (within the reference's range) and the difference at it are filled in from the record and the window's
    // readout.
    QTest::newRow("SAT, marker moved, reference, SVG")
        << int(Sat) << "svg" << true << false << 40 << sat05 + QStringList{reference02} << QStringList();
    QTest::newRow("SAT, marker moved, reference, PDF")
        << int(Sat) << "pdf" << true << false << 40 << sat05 + QStringList{reference02} << QStringList();
    QTest::newRow("SAT, Cursor off, reference, SVG")
        << int(Sat) << "svg" << true << true << -1 << sat05 + QStringList{reference02}
        << QStringList{"Marker:", "Difference at marker:"};

    const QStringList tv03{"TV",
                           "Memory 03, " + documentTime(kRead),
                           "Attenuation: 10 dB",
                           "Span: 8 MHz",
                           "VBW: 10 kHz",
                           "RBW: 1 MHz",
                           "Start: 0 MHz",
                           "Stop: 9 MHz",
                           tvUnits};
    QTest::newRow("TV, SVG") << int(Tv) << "svg" << false << false << -1 << tv03
                             << QStringList{"Reference:", "Marker:"};
    QTest::newRow("TV, reference, PDF") << int(Tv) << "pdf" << true << false << -1
                                        << tv03 + QStringList{"Reference: Memory 04, " + documentTime(kEarlier)}
                                        << QStringList{"Marker:", "Difference at marker:"};
}

void TestPictures::stripCarriesTheReadings()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(bool, reference);
    QFETCH(bool, cursorOff);
    QFETCH(int, markerPoint);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, absent);

    ChartWindow w{Kind(kind)};
    const int position = kind == Sat ? 5 : 3;
    if (reference)
        w.setReference(kind == Sat ? 2 : 4, kEarlier);
    w.showRecord(position, kRead);
    if (markerPoint >= 0) {
        auto *scrollBar = w.window->findChild<QScrollBar *>(QStringLiteral("ScrollBar1"));
        scrollBar->setValue(markerPoint);
        const protocol::SatRecord record = w.satRecord(position, kRead).record;
        fields << QStringLiteral("Marker: %1 MHz, %2 dBµV")
                      .arg(qint64(record.FreqValues[size_t(markerPoint)]))
                      .arg(record.LevelValues[size_t(markerPoint)], 0, 'f', 1);
        const QString delta = w.window->findChild<QLabel *>(QStringLiteral("LabelDelta"))->text();
        QVERIFY(delta.startsWith("Δ +") || delta.startsWith("Δ -"));
        fields << "Difference at marker: " + delta.mid(2);
    }
    if (cursorOff)
        w.window->findChild<QAction *>(QStringLiteral("Cursor1"))->trigger();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("picture." + format);
    const QByteArray bytes = w.savePicture(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(w.boxes.texts.join(u'\n')));
    const chart::Tsp_XYPlot *chart = w.chart();
    const QString title = (kind == Sat ? "SAT " : "TV ") + fields[1];

    if (format == "svg") {
        const SvgContent svg = readSvg(bytes);
        QVERIFY(svg.error.isEmpty());
        QCOMPARE(svg.title, title);
        QVERIFY2(svg.description.startsWith("Quorvan Color"), qPrintable(svg.description));
        // The chart at its size, the strip under it at its width.
        QCOMPARE(svg.viewBox.topLeft(), QPointF(0, 0));
        QCOMPARE(svg.viewBox.width(), chart->width());
        QVERIFY(svg.viewBox.height() > chart->height());
        // Each field once in the strip (a reference is also named in the legend above the field).
        for (const QString &field : std::as_const(fields)) {
            const auto inStrip = std::count_if(svg.texts.cbegin(), svg.texts.cend(), [&](const SvgContent::Text &t) {
                return t.text == field && t.baseline.y() > chart->height() && t.baseline.y() < svg.viewBox.bottom();
            });
            QVERIFY2(inStrip == 1, qPrintable(field + " not in " + svg.textsOnly().join(" | ")));
        }
        for (const QString &missing : std::as_const(absent)) {
            for (const QString &text : svg.textsOnly())
                QVERIFY2(!text.startsWith(missing), qPrintable(text));
        }
    } else {
        if (readerProgram("pdftotext").isEmpty())
            QSKIP("pdftotext (Debian: poppler-utils) is not installed");
        const QString text = poppler("pdftotext", path);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        // The strip is the page's last lines, under the frequency axis' labels.
        const qsizetype stripStart = text.indexOf(kind == Sat ? "SAT " : "TV ");
        QVERIFY(stripStart > 0);
        for (const QString &field : std::as_const(fields))
            QVERIFY2(text.indexOf(field.normalized(QString::NormalizationForm_KC), stripStart) >= 0,
                     qPrintable(field + " not in\n" + text));
        for (const QString &missing : std::as_const(absent))
            QVERIFY2(!text.contains(missing), qPrintable(missing));
        const QString info = poppler("pdfinfo", path);
        QVERIFY2(info.contains(QRegularExpression("^Title: +" + QRegularExpression::escape(title) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("^Creator: +Quorvan Color", QRegularExpression::MultilineOption)),
                 qPrintable(info));
    }
}

void TestPictures::copyStaysTheChartAlone_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("SAT") << int(Sat);
    QTest::newRow("TV") << int(Tv);
}

void TestPictures::copyStaysTheChartAlone()
{
    QFETCH(int, kind);
#ifdef Q_OS_WIN
    QSKIP("on Windows the copy is the enhanced metafile alone, which tst_emf and tst_win32emf play back");
#endif
    ChartWindow w{Kind(kind)};
    w.setReference(kind == Sat ? 2 : 4, kEarlier);
    w.showRecord(kind == Sat ? 5 : 3, kRead);
    w.window->findChild<QAction *>(QStringLiteral("Copy1"))->trigger();
    QCOMPARE(w.boxes.texts, QStringList{"Graph is copied to clipboard..."});

    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    QCOMPARE(copied, w.chart()->svgPicture());
    const SvgContent svg = readSvg(copied);
    QCOMPARE(svg.viewBox, QRectF(w.chart()->rect()));
    for (const QString &text : svg.textsOnly()) {
        for (const char *field : {"Start:", "Stop:", "Marker:", "Attenuation:", "Frequency in MHz"})
            QVERIFY2(!text.startsWith(QLatin1String(field)), qPrintable(text));
    }
    QCOMPARE(QGuiApplication::clipboard()->image().size(), w.chart()->size() * w.chart()->devicePixelRatioF());
}

// The function a saved picture and the archive draw with draws into any painter's rectangle: at its
// own size it is the saved PNG's picture, elsewhere the same picture scaled.
void TestPictures::recordPictureDrawsIntoAnyRect()
{
    ChartWindow w{Sat};
    w.showRecord(5, kRead);
    const chart::Tsp_XYPlot &chart = *w.chart();
    const render::ReadoutStrip strip
        = render::satReadoutStrip(w.satRecord(5, kRead), protocol::MarkerReading{11550, 38.7, 0}, nullptr);
    const QSize size = render::recordPictureSize(chart, strip);
    QCOMPARE(size.width(), chart.width());
    QVERIFY(size.height() > chart.height() + 40);

    QImage own(size, QImage::Format_ARGB32);
    own.fill(Qt::transparent);
    {
        QPainter p(&own);
        render::paintRecordPicture(p, QRect(QPoint(), size), chart, strip);
    }
    // The chart part is the screen's to the pixel, the strip holds text on white.
    QCOMPARE(own.copy(chart.rect()), chart.rasterPicture(1).convertToFormat(QImage::Format_ARGB32));
    const QRect stripArea(0, chart.height(), size.width(), size.height() - chart.height());
    QCOMPARE(countColour(own, stripArea, Qt::transparent), 0);
    QVERIFY(darkPixels(own, stripArea.adjusted(4, 4, -4, -4)) > 200);

    // Beside a margin of 40 pixels at its own size: the same picture, and nothing outside it.
    QImage page(size * 2 + QSize(40, 0), QImage::Format_ARGB32);
    page.fill(Qt::transparent);
    const QRect target(QPoint(40, 0), size);
    {
        QPainter p(&page);
        render::paintRecordPicture(p, target, chart, strip);
    }
    QCOMPARE(page.copy(target), own);
    QCOMPARE(countColour(page, page.rect(), Qt::transparent),
             page.width() * page.height() - target.width() * target.height());

    // Twice its size: it fills the rectangle, the chart's black frame at its corners.
    page.fill(Qt::transparent);
    const QRect twice(QPoint(40, 0), size * 2);
    {
        QPainter p(&page);
        render::paintRecordPicture(p, twice, chart, strip);
    }
    QCOMPARE(countColour(page, twice, Qt::transparent), 0);
    QCOMPARE(countColour(page, page.rect(), Qt::transparent), 40 * page.height());
    for (const QPoint corner : {twice.topLeft(), twice.topRight(), twice.bottomLeft(), twice.bottomRight()})
        QCOMPARE(page.pixelColor(corner), QColor(Qt::black));
}

void TestPictures::hostileNameLeavesValidFiles_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("Save Picture As, SVG") << "svg";
    QTest::newRow("Save Picture As, PDF") << "pdf";
    QTest::newRow("archive, SVG") << "archive";
}

// A memory name of control characters and '<&' leaves every picture a file that other programs read,
// naming the memory in its title, its strip and its legend, each control character a U+FFFD where it is text.
void TestPictures::hostileNameLeavesValidFiles()
{
    QFETCH(QString, picture);
    const QString tool = picture == "pdf" ? "pdfinfo" : "rsvg-convert";
    for (const QString &needed : {tool, QStringLiteral("xmllint")}) {
        if (readerProgram(needed).isEmpty())
            QSKIP(qPrintable(needed + " (Debian: librsvg2-bin, libxml2-utils, poppler-utils) is not installed"));
    }
    ChartWindow w{Sat};
    const auto hostile
        = [&w](const QDateTime &time) { return withMemoryName(w.satRecord(5, time), hostileMemoryName); };
    w.sat()->showRecord(hostile(kEarlier));
    QMenu *menu = rightClickMenu(w.chart(), w.chart()->fieldRect().center());
    QVERIFY(menu);
    choose(menu, QStringLiteral("Set As Reference"));
    const protocol::SatView view = hostile(kRead);
    w.sat()->showRecord(view);

    // The legend names the traces as the window does, the title and the strip as a document.
    const QString name = QStringLiteral("Memory 05 C\uFFFDT\uFFFDL\uFFFDN\u00c3AM<&, ");
    const QString trace = name + documentTime(kRead);
    const QString legendTrace = name + "2026-12-26 03:11";
    const QString reference = name + "2026-12-26 03:08";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(picture == "pdf" ? "picture.pdf" : "picture.svg");
    QByteArray bytes;
    if (picture == "archive") {
        render::ChartPictures pictures({}, w.chart()->size(), QSize(617, 385), w.reference());
        bytes = pictures.picture(view);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    } else {
        bytes = w.savePicture(path);
    }
    QVERIFY2(!bytes.isEmpty(), qPrintable(w.boxes.texts.join(u'\n')));

    if (picture == "pdf") {
        const QString info = poppler("pdfinfo", path);
        QVERIFY2(info.contains(QRegularExpression("^Title: +" + QRegularExpression::escape("SAT " + trace) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        // A control character drawn in the PDF is the box of the screen, which poppler reads as a space.
        const auto read = [](const QString &shown) {
            QStringList parts = shown.split(QChar::ReplacementCharacter);
            for (QString &part : parts)
                part = QRegularExpression::escape(part);
            return parts.join(u'.');
        };
        const QString text = poppler("pdftotext", path);
        // The strip's first row, and the legend's two.
        for (const QString &shown :
             {"^SAT +" + read(trace), "Trace: " + read(legendTrace), "Reference: " + read(reference)})
            QVERIFY2(text.contains(QRegularExpression(shown, QRegularExpression::MultilineOption)),
                     qPrintable(shown + " not in\n" + text));
        return;
    }
    QCOMPARE(toolRun("xmllint", {"--noout", readerPath(path)}), "0");
    QCOMPARE(toolRun("rsvg-convert", {"-o", readerPath(dir.filePath("picture.png")), readerPath(path)}), "0");
    QVERIFY(!QImage(dir.filePath("picture.png")).isNull());
    const SvgContent svg = readSvg(bytes);
    QVERIFY2(svg.error.isEmpty(), qPrintable(svg.error));
    QCOMPARE(svg.title, "SAT " + trace);
    QVERIFY2(svg.description.startsWith("Quorvan Color"), qPrintable(svg.description));
    for (const QString &shown : {trace, "Trace: " + legendTrace, "Reference: " + reference})
        QVERIFY2(svg.find(shown), qPrintable(shown + " not in " + svg.textsOnly().join(" | ")));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
