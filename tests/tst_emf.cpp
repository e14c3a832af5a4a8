#include "chart/emf.h"
#include "chart/xyplot.h"
#include "support/emfrecords.h"
#include "support/svgpicture.h"
#include "support/windowcharts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QtTest>

#include <numeric>

// The enhanced metafile the charts draw of themselves, read back record by record.
class TestEmf : public QObject
{
    Q_OBJECT
private slots:
    void headerSizesThePictureAtTheResolution_data();
    void headerSizesThePictureAtTheResolution();
    void chartsPictureIsAtTheScreensSizeAndLeavesTheScreen();
    void recordsAddUpAndObjectsAreMadeBeforeUse_data();
    void recordsAddUpAndObjectsAreMadeBeforeUse();
    void textIsTheLabelsInTheChartsFont_data();
    void textIsTheLabelsInTheChartsFont();
    void fieldIsFilledAndClippedAsOnScreen();
    void pensCarryTheLinesColoursAndWidths_data();
    void pensCarryTheLinesColoursAndWidths();
};

namespace {
emf::File parsed(const QByteArray &bytes)
{
    emf::File file = emf::parse(bytes);
    if (!file.error.isEmpty())
        qWarning("%s", qPrintable(file.error));
    return file;
}

QRect rectAt(const emf::Record &r, qsizetype at)
{
    return QRect(QPoint(r.i32(at), r.i32(at + 4)), QPoint(r.i32(at + 8), r.i32(at + 12)));
}

QString fontFace(const emf::Record &font)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(font.bytes.constData() + 40)).left(31);
}
}

// 2540 hundredths of a millimetre to the inch: 617 px at 96 dpi are 16324.8, 385 px 10186.5.
void TestEmf::headerSizesThePictureAtTheResolution_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::addColumn<QRect>("frame");

    QTest::newRow("617 x 385 at 96 dpi") << QSize(617, 385) << 96 << 96 << QRect(QPoint(0, 0), QPoint(16325, 10186));
    QTest::newRow("478 x 300 at 96 dpi") << QSize(478, 300) << 96 << 96 << QRect(QPoint(0, 0), QPoint(12647, 7938));
    QTest::newRow("617 x 385 at 120 x 144 dpi")
        << QSize(617, 385) << 120 << 144 << QRect(QPoint(0, 0), QPoint(13060, 6791));
}

void TestEmf::headerSizesThePictureAtTheResolution()
{
    QFETCH(QSize, size);
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QFETCH(QRect, frame);

    WindowChart tv(WindowChart::Tv, size, {});
    chart::EmfDevice device(size, dpiX, dpiY);
    {
        QPainter p(&device);
        tv.plot->paint(p, QRect(QPoint(), size));
    }
    const emf::File file = parsed(device.data());
    QVERIFY(!file.records.isEmpty());
    const emf::Record &header = file.records.first();
    QCOMPARE(header.type, quint32(emf::Header));
    QCOMPARE(header.bytes.mid(40, 4), QByteArray(" EMF"));
    QCOMPARE(header.u32(44), quint32(0x10000));
    // The chart fills every pixel: the bounds are all of them, right and bottom included.
    QCOMPARE(rectAt(header, 8), QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)));
    QCOMPARE(rectAt(header, 24), frame);
    // The reference screen has the resolution exactly: pixels * 25.4 / millimetres.
    const int deviceX = header.i32(72), deviceY = header.i32(76), mmX = header.i32(80), mmY = header.i32(84);
    QVERIFY(deviceX >= size.width() && deviceY >= size.height());
    QCOMPARE(qint64(deviceX) * 254, qint64(mmX) * dpiX * 10);
    QCOMPARE(qint64(deviceY) * 254, qint64(mmY) * dpiY * 10);
    QVERIFY(header.size() >= 108);
    QCOMPARE(header.i32(100), mmX * 1000);
    QCOMPARE(header.i32(104), mmY * 1000);
}

void TestEmf::chartsPictureIsAtTheScreensSizeAndLeavesTheScreen()
{
    WindowChart sat(WindowChart::Sat, QSize(617, 385), {});
    QCOMPARE(sat.plot->logicalDpiX(), 96);
    QCOMPARE(sat.plot->logicalDpiY(), 96);
    const QImage before = sat.plot->grab().toImage();
    const emf::File file = parsed(sat.plot->emfPicture());
    QVERIFY(!file.records.isEmpty());
    QCOMPARE(rectAt(file.records.first(), 24), QRect(QPoint(0, 0), QPoint(16325, 10186)));
    QCOMPARE(sat.plot->size(), QSize(617, 385));
    QCOMPARE(sat.plot->grab().toImage(), before);
}

void TestEmf::recordsAddUpAndObjectsAreMadeBeforeUse_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("thick");
    QTest::addColumn<bool>("reference");

    QTest::newRow("SAT") << int(WindowChart::Sat) << false << false;
    QTest::newRow("SAT, grid and thick trace") << int(WindowChart::Sat) << true << false;
    QTest::newRow("SAT with a reference") << int(WindowChart::Sat) << false << true;
    QTest::newRow("TV") << int(WindowChart::Tv) << false << false;
    QTest::newRow("TV with a reference") << int(WindowChart::Tv) << false << true;
}

void TestEmf::recordsAddUpAndObjectsAreMadeBeforeUse()
{
    QFETCH(int, kind);
    QFETCH(bool, thick);
    QFETCH(bool, reference);

    WindowChart chart(WindowChart::Kind(kind), QSize(482, 460), {thick, thick, reference});
    const QByteArray bytes = chart.plot->emfPicture();
    const emf::File file = parsed(bytes);
    QVERIFY(!file.records.isEmpty());
    const emf::Record &header = file.records.first();
    QCOMPARE(header.u32(48), quint32(bytes.size()));
    QCOMPARE(header.u32(52), quint32(file.records.size()));
    int headers = 0, ends = 0;
    for (const emf::Record &r : file.records) {
        headers += r.type == emf::Header;
        ends += r.type == emf::Eof;
    }
    QCOMPARE(headers, 1);
    QCOMPARE(ends, 1);
    const emf::Record &eof = file.records.last();
    QCOMPARE(eof.type, quint32(emf::Eof));
    QCOMPARE(eof.size(), quint32(20));
    QCOMPARE(eof.u32(16), quint32(20)); // the size repeated at its end, no palette before it

    // Every object is made into a free slot of the table before it is selected, deleted once
    // it is no longer selected, and none is left at the end; pens, brushes and fonts are
    // each replaced as they change, so the table stays small.
    const quint32 handles = qFromLittleEndian<quint16>(header.bytes.constData() + 56);
    const emf::Playback playback = emf::play(file.records, handles);
    QVERIFY2(playback.error.isEmpty(), qPrintable(playback.error));
    QCOMPARE(playback.liveAtEnd, 0);
    QVERIFY2(handles >= 2 && handles <= 7, qPrintable(QString::number(handles)));
    QVERIFY(playback.drawn.size() > 10);
}

void TestEmf::textIsTheLabelsInTheChartsFont_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("reference");

    // The SAT chart's font is bold; the TV chart's is not, but its caption is.
    QTest::newRow("SAT") << int(WindowChart::Sat) << false;
    QTest::newRow("TV") << int(WindowChart::Tv) << false;
    QTest::newRow("SAT with a reference, and its legend") << int(WindowChart::Sat) << true;
}

void TestEmf::textIsTheLabelsInTheChartsFont()
{
    QFETCH(int, kind);
    QFETCH(bool, reference);

    WindowChart chart(WindowChart::Kind(kind), QSize(482, 460), {.reference = reference});
    const QString caption
        = kind == WindowChart::Sat ? chart.plot->TopAxis()->Caption() : chart.plot->BottomAxis()->Caption();
    QVERIFY(caption.contains(kind == WindowChart::Sat ? "HOTBIRD" : "Atten"));
    const emf::File file = parsed(chart.plot->emfPicture());
    const emf::Playback playback = emf::play(file.records, 16);
    QVERIFY(playback.error.isEmpty());

    int textAlign = -1, bkMode = -1;
    quint32 textColour = 1;
    for (const emf::Record &r : file.records) {
        if (r.type == emf::ExtTextOutW)
            break;
        if (r.type == emf::SetTextAlign)
            textAlign = int(r.u32(8));
        if (r.type == emf::SetBkMode)
            bkMode = int(r.u32(8));
        if (r.type == emf::SetTextColor)
            textColour = r.u32(8);
    }
    QCOMPARE(textAlign, 24); // the baseline, left
    QCOMPARE(bkMode, 1); // transparent
    QCOMPARE(textColour, quint32(0)); // black

    QList<PictureText> recorded;
    for (const emf::Drawn &d : playback.drawn) {
        if (d.record.type != emf::ExtTextOutW)
            continue;
        const QString text = d.record.text();
        recorded.append({text, QPointF(d.record.i32(36), d.record.i32(40)), fontFace(d.font), qreal(-d.font.i32(12)),
                         d.font.i32(28) >= 700});
        QCOMPARE(fontFace(d.font), QFontInfo(chart.plot->font()).family());
        QCOMPARE(d.font.i32(12), -11); // the charts' 11 px font, as a character height
        // The advances add up to the width the screen gives the text.
        QFont font = chart.plot->font();
        font.setBold(d.font.i32(28) >= 700);
        const QList<int> dx = d.record.advances();
        QCOMPARE(dx.size(), text.size());
        const int width = std::accumulate(dx.cbegin(), dx.cend(), 0);
        const QFontMetrics metrics(font);
        QVERIFY2(qAbs(width - metrics.horizontalAdvance(text)) <= 1, qPrintable(text));
        // Its bounds are the line the text takes: from the ascent above the baseline point, as
        // wide as the advances. (The tests under Wine compare all but these boxes exactly.)
        const QPoint baseline(d.record.i32(36), d.record.i32(40));
        QCOMPARE(rectAt(d.record, 8), QRect(baseline.x(), baseline.y() - metrics.ascent(), width, metrics.height()));
    }
    // Every text the screen draws, in its order, at its baseline point in whole pixels.
    QList<PictureText> painted = paintedTexts(*chart.plot);
    for (PictureText &text : painted)
        text.at = QPointF(std::round(text.at.x()), std::round(text.at.y()));
    QCOMPARE(recorded, painted);
}

void TestEmf::fieldIsFilledAndClippedAsOnScreen()
{
    WindowChart tv(WindowChart::Tv, QSize(617, 385), {});
    const QRect field = tv.plot->fieldRect();
    const emf::File file = parsed(tv.plot->emfPicture());
    const emf::Playback playback = emf::play(file.records, 16);
    QVERIFY(playback.error.isEmpty());

    // The clip is the field alone, set before the trace is drawn.
    int clipAt = -1, traceAt = -1;
    for (int i = 0; i < file.records.size(); ++i) {
        const emf::Record &r = file.records[i];
        if (r.type == emf::ExtSelectClipRgn && clipAt < 0 && !r.clipRects().isEmpty()) {
            QCOMPARE(r.u32(12), quint32(5)); // in place of any clip before
            QCOMPARE(r.clipRects(), QList<QRect>{field});
            clipAt = i;
        }
        if (r.type == emf::Polyline16 && r.u32(24) > 100 && traceAt < 0)
            traceAt = i;
    }
    QVERIFY(clipAt >= 0);
    QVERIFY(traceAt > clipAt);

    // The field's fill covers its pixels, right and bottom included, as fillRect does:
    // a polygon without a pen ends where the next pixel begins.
    const QList<QPoint> corners{field.topLeft(), QPoint(field.right() + 1, field.top()),
                                field.bottomRight() + QPoint(1, 1), QPoint(field.left(), field.bottom() + 1)};
    bool filled = false;
    for (const emf::Drawn &d : playback.drawn) {
        if (d.record.type == emf::Polygon16 && d.record.points16() == corners) {
            QCOMPARE(d.stockPen, emf::kNullPen);
            QCOMPARE(d.brush.type, quint32(emf::CreateBrushIndirect));
            QCOMPARE(d.brush.u32(16), quint32(0xffffff));
            filled = true;
        }
    }
    QVERIFY(filled);
}

void TestEmf::pensCarryTheLinesColoursAndWidths_data()
{
    QTest::addColumn<bool>("thick");
    QTest::addColumn<int>("traceWidth");
    QTest::addColumn<Qt::PenStyle>("markerStyle");
    QTest::addColumn<quint32>("markerPenStyle");

    QTest::newRow("thin trace") << false << 1 << Qt::SolidLine << quint32(0);
    QTest::newRow("thick trace") << true << 2 << Qt::SolidLine << quint32(0);
    // Windows' own patterns of the kind, as plain pens (PS_DASH, PS_DOT).
    QTest::newRow("dashed marker") << false << 1 << Qt::DashLine << quint32(1);
    QTest::newRow("dotted marker") << false << 1 << Qt::DotLine << quint32(2);
}

void TestEmf::pensCarryTheLinesColoursAndWidths()
{
    QFETCH(bool, thick);
    QFETCH(int, traceWidth);
    QFETCH(Qt::PenStyle, markerStyle);
    QFETCH(quint32, markerPenStyle);

    WindowChart sat(WindowChart::Sat, QSize(482, 460), {false, thick, false});
    sat.marker->setPen(QPen(Qt::red, 1, markerStyle));
    const QRect field = sat.plot->fieldRect();
    const int markerRow = qRound(sat.plot->axisMap(sat.plot->LeftAxis()).toPixel(sat.marker->Position()));
    QVERIFY(field.contains(field.center().x(), markerRow));
    const emf::Playback playback = emf::play(parsed(sat.plot->emfPicture()).records, 16);
    QVERIFY(playback.error.isEmpty());

    const emf::Drawn *trace = nullptr;
    const emf::Drawn *marker = nullptr;
    for (const emf::Drawn &d : playback.drawn) {
        if (d.record.type != emf::Polyline16)
            continue;
        const QList<QPoint> points = d.record.points16();
        if (!trace || points.size() > trace->record.points16().size())
            trace = &d;
        if (points.first() == QPoint(field.left(), markerRow) && points.value(1) == QPoint(field.right(), markerRow))
            marker = &d;
    }
    QVERIFY(trace && trace->record.points16().size() > 100);
    QCOMPARE(emf::penColour(trace->pen), quint32(0x000000));
    QCOMPARE(emf::penWidth(trace->pen), traceWidth);
    QVERIFY(marker);
    QCOMPARE(marker->pen.type, quint32(emf::CreatePen));
    QCOMPARE(marker->pen.u32(12), markerPenStyle);
    QCOMPARE(emf::penColour(marker->pen), quint32(0x0000ff)); // red, as 0x00BBGGRR
    QCOMPARE(emf::penWidth(marker->pen), 1);
}

QTEST_MAIN(TestEmf)
#include "tst_emf.moc"
