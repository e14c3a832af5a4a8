/*
 * Builds memory records as text, decodes them in SAT and TV mode, and compares values, captions
 * and marker positions with worked-out results. RecordFixture holds header bytes and points that a
 * test changes before text() lays them out, and the decoders or the lower-level scans read that
 * text. Many tests pass it through ExactCopy, whose buffer ends with the last byte. Scaled numbers
 * are compared bit-close by an exact macro, since Qt's own comparison of doubles tolerates small
 * differences. The marker tests skip the text and fill a view directly.
 */
#include "protocol/readingtext.h"
#include "protocol/record.h"
#include "protocol/views.h"

#include <QTest>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

using namespace protocol;

namespace {

// A memory record in the instrument's layout: header groups "%02X" plus one
// separator from position 4, points "a b" left-aligned in 10 characters from
// 313, spaces up to the record length.
struct RecordFixture
{
    // Starts all zero, so a test sets just the bytes it is about. A byte's index is its group
    // number in the text: byte k begins at 4 + 3k while no line breaks are in use.
    MemoryHeader header{};
    std::array<QByteArray, 248> points;
    int lineBreakEvery = 0; // header groups per line, ended by "\r\n"

    // The default points run from 950 to 950 + 5 * 247 = 2185 with a level of 350 tenths, 35.0
    // after decoding. Tests rely on these for the points they leave alone.
    RecordFixture()
    {
        for (int i = 0; i < 248; ++i)
            setPoint(i, 950 + 5 * i, 350);
    }

    // The second number is the level in tenths. The first is whole MHz for SAT and twentieths of a
    // MHz for TV. A pair longer than 10 characters is not cut in text(), so it pushes the points
    // behind it along: "1200 100000" takes 11 and moves them by one.
    void setPoint(int i, qint64 first, qint64 second)
    {
        points[i] = QByteArray::number(first) + ' ' + QByteArray::number(second);
    }

    // The lowest byte goes to the lowest offset: 0x1000 with a width of 2 is stored as 00 10.
    // Offset plus width must stay within the header.
    void setLittleEndian(int offset, quint32 value, int width)
    {
        for (int k = 0; k < width; ++k)
            header[offset + k] = quint8(value >> (8 * k));
    }

    QByteArray text() const
    {
        // These four characters fill positions 0 to 3, which puts the first header group at 4.
        QByteArray text = "\r\nOK";
        for (int k = 0; k < int(header.size()); ++k) {
            text += QByteArray::number(header[k], 16).rightJustified(2, '0').toUpper();
            // A line break takes one character more than a space, so each one moves the later
            // groups along by one.
            text += lineBreakEvery > 0 && (k + 1) % lineBreakEvery == 0 ? "\r\n" : " ";
        }
        // The groups end at 304 without line breaks, leaving 9 characters of padding. Up to 9
        // extra characters in the header are absorbed here; more would push the points off 313.
        text = text.leftJustified(313, ' ');
        for (const QByteArray &point : points)
            text += point.leftJustified(10, ' ');
        // The 248 points end at 313 + 2480 = 2793, and blanks fill the rest of the record.
        return text.leftJustified(2919, ' ');
    }
};

// Points at 1000 + 4i MHz before the offset, those in `atMarker` at the
// marker's frequency; point i's level is 30 + i / 10 dBµV.
SatView markerRecord(qint16 offset, float marker, const QList<int> &atMarker)
{
    SatView view;
    view.record.FreqOffset = offset;
    view.record.MarkerFreq = marker;
    // markerPosition() reads the offset and marker frequency, so both have to be set first. The
    // loop then uses its result, which makes the chosen points equal to the marker exactly.
    view.markerFrequency = markerPosition(view.record);
    for (int i = 0; i < 248; ++i) {
        view.record.FreqValues[size_t(i)] = atMarker.contains(i) ? view.markerFrequency : offset + 1000 + 4 * i;
        view.record.LevelValues[size_t(i)] = 30 + i / 10.0;
    }
    return view;
}

// The decoders see exactly the received bytes, so a read past them is a heap overread.
struct ExactCopy
{
    // Unlike a QByteArray, this buffer has no zero byte behind the data that could hide a read
    // past the end from a memory checker.
    explicit ExactCopy(const QByteArray &text)
        : bytes(new char[text.size()])
        , size(text.size())
    {
        std::copy(text.cbegin(), text.cend(), bytes.get());
    }
    // The view borrows the buffer and must not outlive this object. A temporary ExactCopy lives to
    // the end of the full expression, which covers the call it is passed to.
    QByteArrayView view() const { return {bytes.get(), size}; }
    std::unique_ptr<char[]> bytes;
    qsizetype size;
};

QByteArray described(double value)
{
    // 17 significant digits tell any two different doubles apart, so a failure message never shows
    // two equal numbers.
    return QByteArray::number(value, 'g', 17);
}

// The double nearest to the decimal number tenths / 10.
double decimalTenths(qint64 tenths)
{
    // Parsing "3e-1" rounds once and gives the double nearest to 0.3. Computing 3 * 0.1 rounds
    // twice and gives 0.30000000000000004.
    return QByteArray(QByteArray::number(tenths) + "e-1").toDouble();
}

} // namespace

// QCOMPARE on doubles is fuzzy and would let such a last-digit difference pass. Both arguments
// appear twice in the expansion, so they must have no side effects.
#define QCOMPARE_EXACT(actual, expected)                                                                               \
    QVERIFY2((actual) == (expected), QByteArray(described(actual) + " != " + described(expected)).constData())

class TestRecord : public QObject
{
    Q_OBJECT

private slots:
    void satLevels_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<double>("level");
        // 800 tenths is the upper limit itself, and one more is cut back to it. There is no such
        // limit below: -50 stays -5.0.
        QTest::newRow("800 stays 80") << 800 << 80.0;
        QTest::newRow("801 clamped") << 801 << 80.0;
        QTest::newRow("100000 clamped") << 100000 << 80.0;
        QTest::newRow("799") << 799 << 79.9;
        QTest::newRow("-50") << -50 << -5.0;
        QTest::newRow("3 rounded once") << 3 << 0.3;
        QTest::newRow("0") << 0 << 0.0;
    }

    void satLevels()
    {
        QFETCH(int, second);
        QFETCH(double, level);
        RecordFixture fixture;
        fixture.setPoint(17, 1200, second);
        const auto record = decodeSatRecord(ExactCopy(fixture.text()).view());
        QVERIFY(record);
        QCOMPARE_EXACT(record->LevelValues[17], level);
        // The neighbour keeps its default level, so the change to point 17 did not spill over.
        QCOMPARE_EXACT(record->LevelValues[16], 35.0);
    }

    void scaledValuesAreTheNearestDoubles()
    {
        RecordFixture fixture;
        // The levels run from -900 to 829 tenths and the first numbers from 0 to 247, so one
        // record covers many roundings of both scales.
        for (int i = 0; i < 248; ++i)
            fixture.setPoint(i, i, 7 * i - 900);
        // 0xF6 is -10 as a signed byte. TV adds it to the level, which is 100 tenths less; the SAT
        // levels below are expected without it.
        fixture.header[3] = 0xF6;
        const auto sat = decodeSatRecord(fixture.text());
        const auto tv = decodeTvRecord(fixture.text());
        QVERIFY(sat && tv);
        for (int i = 0; i < 248; ++i) {
            const int tenths = 7 * i - 900;
            // Points 243 to 247 lie at 801 tenths and above, where the clamp applies. Other tests
            // cover that.
            if (tenths <= 800) {
                QCOMPARE_EXACT(sat->LevelValues[i], decimalTenths(tenths));
                QCOMPARE_EXACT(tv->LevelValues[i], decimalTenths(tenths - 100));
            }
            // A TV frequency is a twentieth of the first number: for i = 3 that is 15e-2, or 0.15.
            QCOMPARE_EXACT(tv->FreqValues[i], QByteArray(QByteArray::number(5 * i) + "e-2").toDouble());
        }
    }

    void satHeader_data()
    {
        QTest::addColumn<quint32>("offsetBytes");
        QTest::addColumn<qint32>("start");
        QTest::addColumn<qint32>("stop");
        QTest::addColumn<qint32>("marker");
        QTest::addColumn<qint32>("span");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("readouts");

        // The readouts stand in the order start, stop, span, marker. The offset of -1 goes into
        // all but the span: 950 gives 949, 2150 gives 2149 and the marker 1200 gives 1199.
        QTest::newRow("FF FF is -1") << 0xFFFFu << 950 << 2150 << 1200 << 1200 << -1
                                     << QStringList{"949MHz", "2149MHz", "1200MHz", "1199MHz"};
        QTest::newRow("10 00 is 16") << 0x0010u << 950 << 2150 << 1200 << 1200 << 16
                                     << QStringList{"966MHz", "2166MHz", "1200MHz", "1216MHz"};
        QTest::newRow("00 10 is 4096") << 0x1000u << 950 << 2150 << 1200 << 1200 << 4096
                                       << QStringList{"5046MHz", "6246MHz", "1200MHz", "5296MHz"};
        QTest::newRow("negative values") << 0x8000u << -5 << 0 << -7 << -1 << -32768
                                         << QStringList{"-32773MHz", "-32768MHz", "-1MHz", "-32775MHz"};
        // Start plus 1 wraps around in 32 bits to -2147483648. The marker passes through a float,
        // which rounds 2147483647 up to 2147483648, and the offset then makes it 2147483649. The
        // span shows the same rounding without the offset. The lowest integer is written as a
        // subtraction because 2147483648 does not fit an int literal.
        QTest::newRow("32-bit extremes") << 0x0001u << 2147483647 << -2147483647 - 1 << 2147483647 << 2147483647 << 1
                                         << QStringList{"-2147483648MHz", "-2147483647MHz", "2147483648MHz",
                                                        "2147483649MHz"};
    }

    void satHeader()
    {
        QFETCH(quint32, offsetBytes);
        QFETCH(qint32, start);
        QFETCH(qint32, stop);
        QFETCH(qint32, marker);
        QFETCH(qint32, span);
        QFETCH(int, offset);
        QFETCH(QStringList, readouts);

        RecordFixture fixture;
        fixture.setLittleEndian(8, quint32(start), 4);
        fixture.setLittleEndian(12, quint32(stop), 4);
        fixture.setLittleEndian(18, quint32(marker), 4);
        fixture.setLittleEndian(22, quint32(span), 4);
        // The offset is two bytes wide and signed, so 0xFFFF must come back as -1 and 0x8000 as
        // -32768.
        fixture.setLittleEndian(28, offsetBytes, 2);
        // A positive, a zero and a negative first number, each of which must get the offset added.
        // Point 247 keeps its default, 2185, to check the far end as well.
        fixture.setPoint(0, 180, 0);
        fixture.setPoint(1, 0, 0);
        fixture.setPoint(2, -4, 0);
        const auto record = decodeSatRecord(fixture.text());
        QVERIFY(record);

        QCOMPARE(record->StartFreq, start);
        QCOMPARE(record->StopFreq, stop);
        QCOMPARE(record->FreqOffset, qint16(offset));
        QCOMPARE_EXACT(record->FreqValues[0], 180.0 + offset);
        QCOMPARE_EXACT(record->FreqValues[1], 0.0 + offset);
        QCOMPARE_EXACT(record->FreqValues[2], -4.0 + offset);
        QCOMPARE_EXACT(record->FreqValues[247], 950.0 + 5 * 247 + offset);

        const SatReadouts texts = satReadouts(*record);
        const auto readout = [](qint64 mhz) { return wholeMhzText(mhz, TextStyle::Window); };
        QCOMPARE((QStringList{readout(texts.start), readout(texts.stop), readout(texts.span), readout(texts.marker)}),
                 readouts);
        // The marker is narrowed to float first and the offset added in double. Adding in float
        // would lose the 1 in 2147483649.
        QCOMPARE_EXACT(markerPosition(*record), double(float(marker)) + offset);
    }

    void satCaption_data()
    {
        QTest::addColumn<int>("memoryNumber");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint8>("lnb18V");
        QTest::addColumn<quint8>("tone22k");
        QTest::addColumn<QString>("caption");

        const QString gap(12, u' ');
        QTest::newRow("12 characters, 18V and tone") << 5 << QByteArray("ABCDEFGHIJKL") << quint8(0x01) << quint8(0x01)
                                                     << "Memory:05" + gap + "ABCDEFGHIJKL" + gap + "LNB:18V, 22KHz";
        // The length is given explicitly, since the constructor would otherwise stop at the
        // leading zero byte. The name is then empty, and the two gaps stand next to each other.
        QTest::newRow("empty name, 13V") << 7 << QByteArray("\0XYZ", 4) << quint8(0) << quint8(0)
                                         << "Memory:07" + gap + gap + "LNB:13V";
        // Any value but zero sets a flag, so 0xFF counts as 18V just as 0x01 does, and 0x80 in the
        // next row as the tone.
        QTest::newRow("FF is 18V, no tone") << 42 << QByteArray("Astra 19.2") << quint8(0xFF) << quint8(0)
                                            << "Memory:42" + gap + "Astra 19.2" + gap + "LNB:18V";
        QTest::newRow("name ends at the zero byte") << 99 << QByteArray("SAT\0JUNK", 8) << quint8(0) << quint8(0x80)
                                                    << "Memory:99" + gap + "SAT" + gap + "LNB:13V, 22KHz";
    }

    void satCaption()
    {
        QFETCH(int, memoryNumber);
        QFETCH(QByteArray, name);
        QFETCH(quint8, lnb18V);
        QFETCH(quint8, tone22k);
        QFETCH(QString, caption);

        RecordFixture fixture;
        std::copy(name.cbegin(), name.cend(), fixture.header.begin() + 80);
        // The name field is bytes 80 to 91. A name of 12 characters has no zero byte to end it, so
        // a reader that went one byte too far would show this Z.
        fixture.header[92] = 'Z';
        fixture.header[26] = tone22k;
        fixture.header[27] = lnb18V;
        const auto record = decodeSatRecord(fixture.text());
        QVERIFY(record);
        QCOMPARE(record->Lnb18V, lnb18V);
        QCOMPARE(record->Tone22k, tone22k);
        // The qualifier is needed because the test slot of the same name hides the function.
        QCOMPARE(protocol::satCaption(memoryNumber, *record), caption);
    }

    void tvLevels_data()
    {
        QTest::addColumn<quint8>("attenByte");
        QTest::addColumn<int>("second");
        QTest::addColumn<double>("level");
        QTest::newRow("Atten 0, 800") << quint8(0x00) << 800 << 80.0;
        QTest::newRow("Atten 0, 801 clamped") << quint8(0x00) << 801 << 80.0;
        QTest::newRow("Atten 10, 800 stays") << quint8(0x0A) << 800 << 90.0;
        // The clamp comes before Atten is added: 801 tenths become 80.0, then 90.0. With Atten
        // -10, 900 tenths end at 70.0.
        QTest::newRow("Atten 10, 801 clamped") << quint8(0x0A) << 801 << 90.0;
        QTest::newRow("Atten -10, 900 clamped") << quint8(0xF6) << 900 << 70.0;
        QTest::newRow("Atten -10, -50") << quint8(0xF6) << -50 << -15.0;
        // 0.3 - 128 is expected as the double nearest to -127.7, so the sum must be formed in
        // tenths or otherwise rounded just once.
        QTest::newRow("Atten -128, 3") << quint8(0x80) << 3 << -127.7;
    }

    void tvLevels()
    {
        QFETCH(quint8, attenByte);
        QFETCH(int, second);
        QFETCH(double, level);
        RecordFixture fixture;
        fixture.header[3] = attenByte;
        fixture.setPoint(100, 90, second);
        const auto record = decodeTvRecord(ExactCopy(fixture.text()).view());
        QVERIFY(record);
        QCOMPARE(record->Atten, qint8(attenByte));
        QCOMPARE_EXACT(record->LevelValues[100], level);
    }

    void tvFrequencies_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<double>("freq");
        QTest::newRow("180") << 180 << 9.0;
        QTest::newRow("0") << 0 << 0.0;
        QTest::newRow("-4") << -4 << -0.2;
        QTest::newRow("3 rounded once") << 3 << 0.15;
    }

    void tvFrequencies()
    {
        QFETCH(int, first);
        QFETCH(double, freq);
        RecordFixture fixture;
        fixture.header[28] = 0x10; // a SAT offset, which TV points ignore
        fixture.setPoint(247, first, 400);
        const auto record = decodeTvRecord(fixture.text());
        QVERIFY(record);
        QCOMPARE_EXACT(record->FreqValues[247], freq);
    }

    void tvCaption_data()
    {
        QTest::addColumn<quint8>("attenByte");
        QTest::addColumn<quint8>("vbwCode");
        QTest::addColumn<quint8>("rbwCode");
        QTest::addColumn<quint32>("spanBits");
        QTest::addColumn<int>("memoryNumber");
        QTest::addColumn<QString>("caption");

        // The memory number is not padded in this caption, while the span is right-aligned to
        // three places. 0x41000000 is the float 8.
        QTest::newRow("span 8, Atten 10") << quint8(0x0A) << quint8(0) << quint8(0) << 0x41000000u << 7
                                          << "Memory: 7  Atten: 10dB  SPAN:   8MHz  VBW: 100KHz  RBW: 300KHz";
        // The text for RBW 1 ends in two spaces, and the comparison includes them.
        QTest::newRow("span 100, Atten -10, RBW 1")
            << quint8(0xF6) << quint8(1) << quint8(1) << 0x42C80000u << 12
            << "Memory: 12  Atten: -10dB  SPAN: 100MHz  VBW: 10KHz  RBW: 1MHz  ";
        QTest::newRow("VBW 2, RBW 2") << quint8(0) << quint8(2) << quint8(2) << 0x41000000u << 0
                                      << "Memory: 0  Atten: 0dB  SPAN:   8MHz  VBW: 1KHz  RBW: ERROR";
        QTest::newRow("VBW 3") << quint8(0) << quint8(3) << quint8(0) << 0x41000000u << 99
                               << "Memory: 99  Atten: 0dB  SPAN:   8MHz  VBW: 100Hz  RBW: 300KHz";
        QTest::newRow("VBW 4") << quint8(0) << quint8(4) << quint8(0) << 0x41000000u << 1
                               << "Memory: 1  Atten: 0dB  SPAN:   8MHz  VBW: ERROR  RBW: 300KHz";
        QTest::newRow("VBW 255, RBW 255") << quint8(0x80) << quint8(255) << quint8(255) << 0x41000000u << 1
                                          << "Memory: 1  Atten: -128dB  SPAN:   8MHz  VBW: ERROR  RBW: ERROR";
        // 2.5 lies half way between two whole numbers and goes to the even one, 2. The next row,
        // 1234.6, rounds to 1235 and simply outgrows the three places.
        QTest::newRow("span 2.5 rounds to even") << quint8(0) << quint8(0) << quint8(0) << 0x40200000u << 1
                                                 << "Memory: 1  Atten: 0dB  SPAN:   2MHz  VBW: 100KHz  RBW: 300KHz";
        QTest::newRow("span 1234.6") << quint8(0) << quint8(0) << quint8(0) << std::bit_cast<quint32>(1234.6f) << 1
                                     << "Memory: 1  Atten: 0dB  SPAN: 1235MHz  VBW: 100KHz  RBW: 300KHz";
    }

    void tvCaption()
    {
        QFETCH(quint8, attenByte);
        QFETCH(quint8, vbwCode);
        QFETCH(quint8, rbwCode);
        QFETCH(quint32, spanBits);
        QFETCH(int, memoryNumber);
        QFETCH(QString, caption);

        RecordFixture fixture;
        fixture.header[3] = attenByte;
        fixture.header[4] = vbwCode;
        fixture.header[5] = rbwCode;
        // TV's span is a float in bytes 23 to 26, overlapping the bytes SAT uses for its span and
        // tone flag.
        fixture.setLittleEndian(23, spanBits, 4);
        const auto record = decodeTvRecord(fixture.text());
        QVERIFY(record);
        QCOMPARE(record->VbwCode, vbwCode);
        QCOMPARE(record->RbwCode, rbwCode);
        QCOMPARE(std::bit_cast<quint32>(record->Span), spanBits);
        QCOMPARE(protocol::tvCaption(memoryNumber, *record), caption);
    }

    void lineEndsInTheHeaderReadLikeSpaces_data()
    {
        QTest::addColumn<int>("lineBreakEvery");
        QTest::addColumn<QByteArray>("extraRun");
        QTest::newRow("CR LF every 16 groups") << 16 << QByteArray();
        QTest::newRow("CR LF every 20 groups, a run before group 50") << 20 << QByteArray("\r\n ");
        QTest::newRow("a run before the first group") << 0 << QByteArray(" \r\n");
    }

    void lineEndsInTheHeaderReadLikeSpaces()
    {
        QFETCH(int, lineBreakEvery);
        QFETCH(QByteArray, extraRun);

        RecordFixture fixture;
        // 37 is odd, so the bytes of any two groups differ, and a group that is skipped or read
        // twice shows up in the comparison.
        for (int k = 0; k < int(fixture.header.size()); ++k)
            fixture.header[k] = quint8(k * 37 + 11);
        const auto plain = scanHeader(fixture.text());
        QVERIFY(plain);
        QCOMPARE(*plain, fixture.header);

        fixture.lineBreakEvery = lineBreakEvery;
        QByteArray text = fixture.text();
        const int group = lineBreakEvery == 0 ? 0 : 50;
        // Position of the chosen group in the text. For group 50 with a break every 20 groups it
        // is 4 + 150 + 2 = 156, as two line breaks before it add one character each.
        const qsizetype at = 4 + 3 * group + (lineBreakEvery == 0 ? 0 : group / lineBreakEvery);
        text.insert(at, extraRun);
        // The padding before the points absorbs the run, so the points stay at their place.
        QCOMPARE(text.mid(313, extraRun.size()), QByteArray(extraRun.size(), ' '));
        // Inserting the run moved the points behind it. Taking as many blanks out of the padding
        // brings them back to 313.
        text.remove(313, extraRun.size());
        const auto broken = scanHeader(text);
        QVERIFY(broken);
        QCOMPARE(*broken, fixture.header);
        QVERIFY(decodeSatRecord(text));
    }

    // Text the scans never look at reads as if it were not there.
    void cursorSkipsUnexaminedText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("plain");
        RecordFixture fixture;
        for (int k = 0; k < int(fixture.header.size()); ++k)
            fixture.header[k] = quint8(k * 37 + 11);
        fixture.setPoint(5, 950, 350);
        const QByteArray plain = fixture.text();

        // The digits fill the padding completely and touch the first point. The header scan must
        // stop after its last group and the point scan must start at 313 regardless.
        QTest::newRow("digits at 304 to 312, between header and points")
            << QByteArray(plain).replace(304, 9, "123456789") << plain;
        // The cursor moves on by 10 from the group's start, not from the end of
        // the second number, so the trailing 9 is never read.
        fixture.points[5] = "950 350 9";
        QTest::newRow("a point group with trailing content") << fixture.text() << plain;
    }

    void cursorSkipsUnexaminedText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, plain);
        const auto header = scanHeader(ExactCopy(text).view());
        const auto points = scanPoints(ExactCopy(text).view());
        QVERIFY(header && points);
        QCOMPARE(*header, *scanHeader(plain));
        QCOMPARE((*points)[5].first, 950);
        QCOMPARE((*points)[5].second, 350);
        // Comparing all the points also shows that the odd group did not move the ones after it.
        const auto plainPoints = scanPoints(plain);
        for (int i = 0; i < 248; ++i) {
            QCOMPARE((*points)[i].first, (*plainPoints)[i].first);
            QCOMPARE((*points)[i].second, (*plainPoints)[i].second);
        }
    }

    void malformedRecordsAreRejected_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray valid = RecordFixture().text();
        const qsizetype header10 = 4 + 3 * 10;
        const qsizetype point5 = 313 + 10 * 5;

        QTest::newRow("a header group that is no number") << QByteArray(valid).replace(header10, 2, "G0");
        // The byte is built by count and value, because a string literal holding just a zero byte
        // would convert to an empty array.
        QTest::newRow("a zero byte in the header") << QByteArray(valid).replace(header10, 1, QByteArray(1, '\0'));
        QTest::newRow("a point that is no number") << QByteArray(valid).replace(point5, 3, "x 5");
        // The text ends with the padding of the last point, so a search for the second number runs
        // into the end of the buffer.
        QTest::newRow("a point without its second value") << QByteArray(valid).left(313 + 10 * 247) + "1000      ";
        // The replacement is 12 characters for 10, so the text is cut back to the record length.
        // The value is one above the largest signed 32-bit number; the next row goes one below the
        // smallest.
        QTest::newRow("a point value beyond 32 bits")
            << QByteArray(valid).replace(point5, 10, "2147483648 0").left(2919);
        QTest::newRow("a level beyond 32 bits") << QByteArray(valid).replace(point5, 10, "0 -2147483649").left(2919);
        QTest::newRow("only line ends") << QByteArray("\r\n").repeated(2919 / 2 + 1).left(2919);
        QTest::newRow("short inside the header") << valid.left(200);
        QTest::newRow("short inside the points") << valid.left(2000);
        // Exactly 247 whole points remain, and a record must have all 248.
        QTest::newRow("short by the last point") << valid.left(313 + 10 * 247);
        QTest::newRow("empty") << QByteArray();
    }

    void malformedRecordsAreRejected()
    {
        QFETCH(QByteArray, text);
        const ExactCopy copy(text);
        QVERIFY(!decodeSatRecord(copy.view()));
        QVERIFY(!decodeTvRecord(copy.view()));
    }

    void validRecordEdgesAreAccepted_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray valid = RecordFixture().text();
        QTest::newRow("the layout") << valid;
        // The last point is "2185 350", and 7 characters keep "2185 35". Its second number thus
        // ends at the end of the buffer, with no separator behind it.
        QTest::newRow("the last point ends the text") << valid.left(313 + 10 * 247 + 7);
        // The first number takes 11 characters, so the group 10 places on begins at its last digit
        // and reads 8 and 2147483647. Everything read still fits 32 bits, and the record is
        // accepted.
        QTest::newRow("32-bit extremes") << QByteArray(valid).replace(313, 20, "-2147483648 2147483647 ");
    }

    void validRecordEdgesAreAccepted()
    {
        QFETCH(QByteArray, text);
        const ExactCopy copy(text);
        QVERIFY(decodeSatRecord(copy.view()));
        QVERIFY(decodeTvRecord(copy.view()));
    }

    // The header groups' layout tells a record from a directory, also from one
    // with the last bytes of a record behind it.
    void headerLayout_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("inLayout");
        RecordFixture fixture;
        const QByteArray record = fixture.text();
        fixture.lineBreakEvery = 16;
        QByteArray directory = "\r\n";
        // Entries of three digits and a space, as opposed to the two digits of a header group.
        // With the line end in front they take 402 characters, padded to 405 below.
        for (int i = 0; i < 100; ++i)
            directory += i % 7 == 0 ? "001 " : "000 ";
        directory = directory.leftJustified(405, ' ');
        const qsizetype group10 = 4 + 3 * 10;

        QTest::newRow("a record") << record << true;
        QTest::newRow("CR LF every 16 groups") << fixture.text() << true;
        QTest::newRow("lower-case digits") << record.toLower() << true;
        // The padding before the points absorbs the run.
        QTest::newRow("a run before group 50") << QByteArray(record).insert(4 + 3 * 50, "\r\n ").remove(313, 3) << true;
        QTest::newRow("a group of one digit") << QByteArray(record).replace(group10, 3, "A  ") << false;
        // The separator after group 10 is overwritten, which joins it to the digits that follow.
        QTest::newRow("a group of three digits") << QByteArray(record).replace(group10 + 2, 1, "0") << false;
        // 20 more blanks push the end of the groups from 304 to 324, past the place where the
        // points begin.
        QTest::newRow("groups that run into the points")
            << QByteArray(record).insert(group10, QByteArray(20, ' ')) << false;
        QTest::newRow("a directory") << directory << false;
        // The record's tail brings the text to a record's full length, so length alone cannot tell
        // the two apart.
        QTest::newRow("a directory and a record's tail") << directory + record.mid(405) << false;
    }

    void headerLayout()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, inLayout);
        QCOMPARE(headerInLayout(ExactCopy(text).view()), inLayout);
    }

    // Bytes 22 to 26 as a record of one mode holds them, SAT's span and tone
    // flag or an unread byte and TV's span, and whether the span each mode
    // reads there can be a meter's: from 1 Hz to 3 THz, or none.
    void spanTellsTheModesApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("asSat");
        QTest::addColumn<bool>("asTv");
        const auto sat = [](qint32 span, quint8 tone) {
            QByteArray b(5, '\0');
            qToLittleEndian(span, b.data());
            b[4] = char(tone);
            return b;
        };
        // The first of the five bytes is byte 22, which TV does not read. It stays zero, and the
        // float follows in bytes 23 to 26.
        const auto tv = [](float span) {
            QByteArray b(5, '\0');
            qToLittleEndian(std::bit_cast<quint32>(span), b.data() + 1);
            return b;
        };
        // 1200 is B0 04 00 00 with the tone byte 00 behind it. TV reads 04 00 00 00 as a float, a
        // number far below 1 Hz but not zero, so it is refused.
        QTest::newRow("SAT span 1200, tone off") << sat(1200, 0) << true << false;
        QTest::newRow("SAT span 1200, tone 01") << sat(1200, 0x01) << true << false;
        QTest::newRow("SAT span 36, tone FF") << sat(36, 0xFF) << true << false;
        QTest::newRow("SAT span 256, tone off") << sat(256, 0) << true << false;
        QTest::newRow("SAT span 3 THz, tone 01") << sat(3000000, 0x01) << true << false;
        // Read as TV these are a span of none, which a TV record may have too.
        QTest::newRow("SAT span 255, tone off") << sat(255, 0) << true << true;
        QTest::newRow("all zero") << sat(0, 0) << true << true;
        QTest::newRow("SAT span above 3 THz") << sat(3000001, 0) << false << false;
        QTest::newRow("SAT span -1") << sat(-1, 0) << false << false;
        // The float 10 is 00 00 20 41. SAT reads bytes 22 to 25 as 00 00 00 20, which is 536870912
        // and far above 3 THz.
        QTest::newRow("TV span 10") << tv(10) << false << true;
        QTest::newRow("TV span 7") << tv(7) << false << true;
        QTest::newRow("TV span 100") << tv(100) << false << true;
        // 1e-6f is slightly less than the double 1e-6, so this limit is only met if the comparison
        // uses the float value.
        QTest::newRow("TV span 1 Hz") << tv(1e-6f) << false << true;
        QTest::newRow("TV span 3 THz") << tv(3e6f) << false << true;
        // Read as SAT this is a span of byte 22, here 0.
        QTest::newRow("TV span 8") << tv(8) << true << true;
        QTest::newRow("TV span under 1 Hz") << tv(std::nextafter(1e-6f, 0.0f)) << false << false;
        QTest::newRow("TV span above 3 THz") << tv(std::nextafter(3e6f, 4e6f)) << false << false;
        // -8 differs from 8 in the top byte alone, which SAT reads as the tone flag. Its span is
        // therefore still 0 and possible.
        QTest::newRow("TV span -8") << tv(-8) << true << false;
        QTest::newRow("TV span not a number") << tv(std::numeric_limits<float>::quiet_NaN()) << false << false;
        QTest::newRow("TV span infinite") << tv(std::numeric_limits<float>::infinity()) << false << false;
    }

    void spanTellsTheModesApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asSat);
        QFETCH(bool, asTv);
        RecordFixture fixture;
        std::copy(bytes.cbegin(), bytes.cend(), fixture.header.begin() + 22);
        const auto sat = decodeSatRecord(fixture.text());
        const auto tv = decodeTvRecord(fixture.text());
        // Both decoders accept the record whatever its span; telling the modes apart is left to
        // the two checks below.
        QVERIFY(sat && tv);
        QCOMPARE(possibleSatRecord(*sat), asSat);
        QCOMPARE(possibleTvRecord(*tv), asTv);
    }

    // Points at 1000 + 4i MHz, those in `atMarker` at the marker's 2000.5 MHz;
    // point i's level is 30 + i / 10 dBµV. A point of -1 is none.
    void markerReading_data()
    {
        QTest::addColumn<QList<int>>("atMarker");
        QTest::addColumn<int>("pointBefore");
        QTest::addColumn<int>("point");
        QTest::addColumn<double>("frequency");
        QTest::newRow("the last of two matches wins") << QList<int>{10, 20} << 5 << 20 << 2000.5;
        QTest::newRow("point 246 is compared") << QList<int>{246} << 0 << 246 << 2000.5;
        // Without a match the reading falls back to point 0. Having moved there from 5, it reports
        // that point's 1000 MHz instead of the marker's frequency.
        QTest::newRow("point 247 is never compared, bar moved") << QList<int>{247} << 5 << 0 << 1000.0;
        // Here the bar already stands at 0 and does not move, so no point is read and the marker's
        // own frequency remains. A real match at point 0, two rows down, does give a point.
        QTest::newRow("point 247 is never compared, bar at 0") << QList<int>{247} << 0 << -1 << 2000.5;
        QTest::newRow("a match at point 0") << QList<int>{0} << 5 << 0 << 2000.5;
        QTest::newRow("a match at point 0, bar at 0") << QList<int>{0} << 0 << 0 << 2000.5;
        QTest::newRow("no match, bar moved to 0") << QList<int>{} << 130 << 0 << 1000.0;
        QTest::newRow("no match, bar already at 0") << QList<int>{} << 0 << -1 << 2000.5;
    }

    void markerReading()
    {
        QFETCH(QList<int>, atMarker);
        QFETCH(int, pointBefore);
        QFETCH(int, point);
        QFETCH(double, frequency);
        const MarkerReading reading = protocol::markerReading(markerRecord(0, 2000.5f, atMarker), pointBefore);
        QCOMPARE_EXACT(reading.frequency, frequency);
        QCOMPARE(reading.point, point < 0 ? std::nullopt : std::optional(point));
        QCOMPARE(reading.level, point < 0 ? std::nullopt : std::optional(30 + point / 10.0));
        // With no point there is still a scroll position, 0, which the next reading starts from.
        QCOMPARE(reading.scrollPosition(), std::max(point, 0));
    }

    void markerReadingTakesExactEqualityOnly()
    {
        // 1040 lies at point 10; the next float above it is no match.
        QCOMPARE(protocol::markerReading(markerRecord(0, 1040, {}), 3).point, 10);
        QCOMPARE(protocol::markerReading(markerRecord(0, std::nextafter(1040.0f, 2000.0f), {}), 3).point, 0);
    }

    // Records read one after another in one window: each read starts where the
    // one before left the scroll bar, the first where a new window has it.
    void markerSequenceCarriesTheScrollBar()
    {
        // 1001 lies between points 0 and 1, so this record matches nothing.
        const SatView none = markerRecord(0, 1001, {});
        const QList<SatView> records{none, none, markerRecord(0, 1080, {}), none, markerRecord(0, 1000, {}), none};
        QList<std::optional<int>> points;
        MarkerSequence markers;
        for (const SatView &record : records)
            points << markers.next(record).point;
        // The first record gives 0, so a new window's bar cannot start at 0. The second finds it
        // there and gives none. 1080 is point 20, from which the next record moves back to 0. The
        // match at 1000 is point 0 without a move, and the last record gives none again.
        const QList<std::optional<int>> expected{0, std::nullopt, 20, 0, 0, std::nullopt};
        QCOMPARE(points, expected);
    }

    // Points at 1000 + 4i MHz before the offset, those in `atMarker` at the marker.
    void pointNearestMarker_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<float>("marker");
        QTest::addColumn<QList<int>>("atMarker");
        QTest::addColumn<int>("point");
        QTest::newRow("on the last point") << 0 << 1988.0f << QList<int>{} << 247;
        QTest::newRow("above the last point") << 0 << 2100.0f << QList<int>{} << 247;
        QTest::newRow("below the first point") << 0 << 900.0f << QList<int>{} << 0;
        // 1041 is 1 MHz from point 10 at 1040 and 3 MHz from point 11. At 1042 both are 2 MHz
        // away, and the later one is taken.
        QTest::newRow("between two points, the nearer") << 0 << 1041.0f << QList<int>{} << 10;
        QTest::newRow("half way, the later") << 0 << 1042.0f << QList<int>{} << 11;
        QTest::newRow("two on the marker, the window's") << 0 << 1500.5f << QList<int>{10, 20} << 20;
        QTest::newRow("the last point as near, the window's") << 0 << 1500.5f << QList<int>{246, 247} << 246;
        // 1986 is half way between points 246 and 247, yet here the earlier one is taken: the last
        // point wins only when it is strictly nearer.
        QTest::newRow("the last point and one as near, the other") << 0 << 1986.0f << QList<int>{} << 246;
        // The offset moves points and marker alike, to -4110 and -4109 here, so the distances and
        // the answer stay as without it.
        QTest::newRow("C-band, between two points") << -5150 << 1041.0f << QList<int>{} << 10;
        QTest::newRow("C-band, on the last point") << -5150 << 1988.0f << QList<int>{} << 247;
    }

    void pointNearestMarker()
    {
        QFETCH(int, offset);
        QFETCH(float, marker);
        QFETCH(QList<int>, atMarker);
        QFETCH(int, point);
        QCOMPARE(protocol::pointNearestMarker(markerRecord(qint16(offset), marker, atMarker)), point);
    }

    void recordCommandHasTwoDigits()
    {
        // A single digit gets a leading zero, which keeps the command at four characters from 0 to
        // 99.
        QCOMPARE(recordCommand(7), QByteArray("MS07"));
        QCOMPARE(recordCommand(0), QByteArray("MS00"));
        QCOMPARE(recordCommand(99), QByteArray("MS99"));
    }
};

// Nothing here needs an event loop, so the test runs without any application object.
QTEST_APPLESS_MAIN(TestRecord)
#include "tst_record.moc"
