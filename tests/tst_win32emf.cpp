#include "chart/xyplot.h"
#include "support/emfrecords.h"
#include "support/picturecompare.h"
#include "support/windowcharts.h"
#include "support/wine.h"

#include <QFile>
#include <QRegion>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
QMap<QString, QString> answers(const QByteArray &output)
{
    QMap<QString, QString> fields;
    for (const QByteArray &line : output.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(QString::fromLatin1(line.left(colon)), QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    return fields;
}
}

// The chart's metafile on the Win32 API under Wine: played back by Windows' own
// player into a bitmap, and put on the clipboard by the program's Win32 core.
class TestWin32Emf : public QObject
{
    Q_OBJECT

    std::unique_ptr<winetest::Prefix> prefix;
    QTemporaryDir files;

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

private slots:
    void init()
    {
        prefix = std::make_unique<winetest::Prefix>();
        QVERIFY2(prefix->error().isEmpty(), qPrintable(prefix->error()));
        QVERIFY(files.isValid());
    }
    void cleanup() { prefix.reset(); }

    void playedPictureIsTheScreens_data();
    void playedPictureIsTheScreens();
    void copyLeavesTheMetafileAloneOnTheClipboard();
    void copyIsRefusedWhileTheClipboardIsHeld();
};

void TestWin32Emf::playedPictureIsTheScreens_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("gridAndThick");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<int>("fieldTolerance");

    QTest::newRow("SAT") << int(WindowChart::Sat) << QSize(482, 460) << false << false << 60;
    QTest::newRow("SAT, grid and thick trace") << int(WindowChart::Sat) << QSize(482, 460) << true << false << 250;
    QTest::newRow("SAT with a reference") << int(WindowChart::Sat) << QSize(600, 420) << false << true << 130;
    QTest::newRow("TV") << int(WindowChart::Tv) << QSize(617, 385) << false << false << 60;
    QTest::newRow("TV with a reference") << int(WindowChart::Tv) << QSize(617, 385) << false << true << 60;
}

void TestWin32Emf::playedPictureIsTheScreens()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(bool, gridAndThick);
    QFETCH(bool, reference);

    WindowChart chart(WindowChart::Kind(kind), size, {gridAndThick, gridAndThick, reference});
    const QImage screen = chart.plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), size);
    const QByteArray bytes = chart.plot->emfPicture();
    const QString emf = write(QStringLiteral("chart.emf"), bytes);
    const QString bmp = files.filePath(QStringLiteral("played.bmp"));
    // Magenta where the player draws nothing: the chart draws no magenta itself.
    const winetest::Prefix::Result played
        = prefix->run(QStringLiteral("emf_player"),
                      {winetest::windowsPath(emf), QString::number(size.width()), QString::number(size.height()),
                       winetest::windowsPath(bmp), QStringLiteral("ff00ff")});
    QVERIFY(played.finished);
    QCOMPARE(played.exitCode, 0);
    const QImage picture = QImage(bmp).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), size);

    // Every pixel is drawn, and outside the field all but the text is the screen's to the
    // pixel: frame, axis lines and ticks. The text's boxes are those the metafile gives its
    // text records, a pixel wider for the strokes of glyphs that reach past their advance.
    QCOMPARE(countColour(picture, picture.rect(), QColor(0xff00ff)), 0);
    const QRect field = chart.plot->fieldRect();
    QRegion text;
    for (const emf::Record &r : emf::parse(bytes).records) {
        if (r.is<emf::ExtTextOutW>())
            text += emf::cornerRect(r.as<emf::ExtTextOutW>().rclBounds).adjusted(-1, -1, 1, 1);
    }
    QCOMPARE(differingOutside(picture, screen, field, text), 0);

    // In the field, the metafile's lines run between whole pixels where Qt keeps the
    // fractions: a run of a slanting line may step a pixel sooner or later, so every pixel
    // is to have one of like colour within a pixel in the other picture. Where lines run
    // close together a few do not: 0 to 38 were seen with thin lines, up to 83 where the
    // SAT trace and its reference cross, up to 163 with the thick trace, whose two-pixel pen
    // the player widens from those whole pixels. A marker, a grid line or a trace missing or
    // in another colour leaves 342 or more (the SAT marker in blue: 408).
    QFETCH(int, fieldTolerance);
    const int missing = unmatched(screen, picture, field), extra = unmatched(picture, screen, field);
    QVERIFY2(missing <= fieldTolerance && extra <= fieldTolerance,
             qPrintable(QStringLiteral("%1 and %2 pixels unmatched").arg(missing).arg(extra)));

    // Text is drawn by another rasteriser in the face Wine finds for the chart's family:
    // its pixels are compared only for being there. Nothing is drawn more than two pixels
    // from what the screen shows, and nothing the screen shows is missing (all rows: none
    // at two pixels, up to 29 at one).
    const auto notWhite = [](QRgb p) { return (p & 0xffffff) != 0xffffff; };
    QCOMPARE(strayInk(picture, screen, 2, notWhite), 0);
    QCOMPARE(strayInk(screen, picture, 2, notWhite), 0);
}

void TestWin32Emf::copyLeavesTheMetafileAloneOnTheClipboard()
{
    WindowChart tv(WindowChart::Tv, QSize(617, 385), {});
    const QString emf = write(QStringLiteral("tv.emf"), tv.plot->emfPicture());
    const winetest::Prefix::Result check = prefix->run(QStringLiteral("clipboard_check"), {winetest::windowsPath(emf)});
    QVERIFY(check.finished);
    QCOMPARE(check.exitCode, 0);
    const QMap<QString, QString> answer = answers(check.output);
    QCOMPARE(answer.value("put"), QStringLiteral("yes"));
    // The metafile (14) and what Windows makes of it (3, a metafile picture); the text put
    // there before (13, 1, 7 and its locale 16) is gone.
    QCOMPARE(answer.value("formats"), QStringLiteral("14 3"));
    QCOMPARE(answer.value("same bytes"), QStringLiteral("yes"));
}

void TestWin32Emf::copyIsRefusedWhileTheClipboardIsHeld()
{
    WindowChart sat(WindowChart::Sat, QSize(482, 460), {});
    const QString emf = write(QStringLiteral("sat.emf"), sat.plot->emfPicture());
    const winetest::Prefix::Result check
        = prefix->run(QStringLiteral("clipboard_check"), {winetest::windowsPath(emf), QStringLiteral("held")});
    QVERIFY(check.finished);
    QCOMPARE(check.exitCode, 0);
    const QMap<QString, QString> answer = answers(check.output);
    QCOMPARE(answer.value("held"), QStringLiteral("yes"));
    QCOMPARE(answer.value("put"), QStringLiteral("no"));
    // What the clipboard held stays: the text and what Windows made of it.
    QCOMPARE(answer.value("formats"), QStringLiteral("13 16 1 7"));
}

QTEST_MAIN(TestWin32Emf)
#include "tst_win32emf.moc"
