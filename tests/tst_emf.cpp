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
    QCOMPARE(file.records.first().type, emf::RecordType::Header);
    const emf::Header header = file.records.first().as<emf::Header>();
    QCOMPARE(header.dSignature, quint32(0x464D4520)); // " EMF"
    QCOMPARE(header.nVersion, quint32(0x10000));
    // The chart fills every pixel: the bounds are all of them, right and bottom included.
    QCOMPARE(emf::cornerRect(header.rclBounds), QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)));
    QCOMPARE(emf::cornerRect(header.rclFrame), frame);
    // The reference screen has the resolution exactly: pixels * 25.4 / millimetres.
    const int deviceX = header.szlDevice.cx, deviceY = header.szlDevice.cy;
    const int mmX = header.szlMillimeters.cx, mmY = header.szlMillimeters.cy;
    QVERIFY(deviceX >= size.width() && deviceY >= size.height());
    QCOMPARE(qint64(deviceX) * 254, qint64(mmX) * dpiX * 10);
    QCOMPARE(qint64(deviceY) * 254, qint64(mmY) * dpiY * 10);
    QVERIFY(header.emr.nSize >= 108);
    QCOMPARE(header.szlMicrometers.cx, mmX * 1000);
    QCOMPARE(header.szlMicrometers.cy, mmY * 1000);
}

void TestEmf::chartsPictureIsAtTheScreensSizeAndLeavesTheScreen()
{
    WindowChart sat(WindowChart::Sat, QSize(617, 385), {});
    QCOMPARE(sat.plot->logicalDpiX(), 96);
    QCOMPARE(sat.plot->logicalDpiY(), 96);
    const QImage before = sat.plot->grab().toImage();
    const emf::File file = parsed(sat.plot->emfPicture());
    QVERIFY(!file.records.isEmpty());
    QCOMPARE(emf::cornerRect(file.records.first().as<emf::Header>().rclFrame),
             QRect(QPoint(0, 0), QPoint(16325, 10186)));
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
    const emf::Header header = file.records.first().as<emf::Header>();
    QCOMPARE(header.nBytes, quint32(bytes.size()));
    QCOMPARE(header.nRecords, quint32(file.records.size()));
    int headers = 0, ends = 0;
    for (const emf::Record &r : file.records) {
        headers += r.is<emf::Header>();
        ends += r.is<emf::Eof>();
    }
    QCOMPARE(headers, 1);
    QCOMPARE(ends, 1);
    QCOMPARE(file.records.last().type, emf::RecordType::Eof);
    const emf::Eof eof = file.records.last().as<emf::Eof>();
    QCOMPARE(eof.emr.nSize, quint32(20));
    QCOMPARE(eof.nSizeLast, quint32(20)); // the size repeated at its end, no palette before it

    // Every object is made into a free slot of the table before it is selected, deleted once
    // it is no longer selected, and none is left at the end; pens, brushes and fonts are
    // each replaced as they change, so the table stays small.
    const quint32 handles = header.nHandles;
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
        if (r.is<emf::ExtTextOutW>())
            break;
        if (r.is<emf::SetTextAlign>())
            textAlign = int(r.as<emf::SetTextAlign>().iMode);
        if (r.is<emf::SetBkMode>())
            bkMode = int(r.as<emf::SetBkMode>().iMode);
        if (r.is<emf::SetTextColor>())
            textColour = r.as<emf::SetTextColor>().crColor;
    }
    QCOMPARE(textAlign, 24); // the baseline, left
    QCOMPARE(bkMode, 1); // transparent
    QCOMPARE(textColour, quint32(0)); // black

    QList<PictureText> recorded;
    for (const emf::Drawn &d : playback.drawn) {
        if (!d.record.is<emf::ExtTextOutW>())
            continue;
        const emf::ExtTextOutW record = d.record.as<emf::ExtTextOutW>();
        const emf::LogFontW logFont = d.font.as<emf::ExtCreateFontIndirectW>().elfw;
        const QString text = d.record.text();
        const QPoint baseline(record.emrtext.ptlReference.x, record.emrtext.ptlReference.y);
        recorded.append(
            {text, QPointF(baseline), emf::fontFace(d.font), qreal(-logFont.lfHeight), logFont.lfWeight >= 700});
        QCOMPARE(emf::fontFace(d.font), QFontInfo(chart.plot->font()).family());
        QCOMPARE(logFont.lfHeight, -11); // the charts' 11 px font, as a character height
        // The advances add up to the width the screen gives the text.
        QFont font = chart.plot->font();
        font.setBold(logFont.lfWeight >= 700);
        const QList<int> dx = d.record.advances();
        QCOMPARE(dx.size(), text.size());
        const int width = std::accumulate(dx.cbegin(), dx.cend(), 0);
        const QFontMetrics metrics(font);
        QVERIFY2(qAbs(width - metrics.horizontalAdvance(text)) <= 1, qPrintable(text));
        // Its bounds are the line the text takes: from the ascent above the baseline point, as
        // wide as the advances. (The tests under Wine compare all but these boxes exactly.)
        QCOMPARE(emf::cornerRect(record.rclBounds),
                 QRect(baseline.x(), baseline.y() - metrics.ascent(), width, metrics.height()));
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
        if (r.is<emf::ExtSelectClipRgn>() && clipAt < 0 && !r.clipRects().isEmpty()) {
            QCOMPARE(r.as<emf::ExtSelectClipRgn>().iMode, quint32(5)); // in place of any clip before
            QCOMPARE(r.clipRects(), QList<QRect>{field});
            clipAt = i;
        }
        if (r.is<emf::Polyline16>() && r.as<emf::Polyline16>().cpts > 100 && traceAt < 0)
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
        if (d.record.is<emf::Polygon16>() && d.record.points16() == corners) {
            QCOMPARE(d.stockPen, quint32(0x80000008)); // the stock null pen
            QCOMPARE(d.brush.type, emf::RecordType::CreateBrushIndirect);
            QCOMPARE(d.brush.as<emf::CreateBrushIndirect>().lb.lbColor, quint32(0xffffff));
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
        if (!d.record.is<emf::Polyline16>())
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
    QCOMPARE(marker->pen.type, emf::RecordType::CreatePen);
    QCOMPARE(marker->pen.as<emf::CreatePen>().lopn.lopnStyle, markerPenStyle);
    QCOMPARE(emf::penColour(marker->pen), quint32(0x0000ff)); // red, as 0x00BBGGRR
    QCOMPARE(emf::penWidth(marker->pen), 1);
}

QTEST_MAIN(TestEmf)
#include "tst_emf.moc"
