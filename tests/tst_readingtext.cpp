/*
 * Checks the wording of readings by table: a row pairs a callable that builds one text with the
 * exact string it must give. The data function fills the rows, and the test slot runs one row's
 * callable and compares. Before that, the setup slot fixes the process's time zone and default
 * locale, so the expected strings hold on a machine set up differently. Small helpers supply a
 * satellite view and two fixed moments, one in winter and one in summer.
 */
#include "protocol/readingtext.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <functional>

using protocol::TextStyle;
using Text = std::function<QString()>;
// The table's column and its fetch both go through Qt's metatype system, so the callable type is
// registered with it. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Text)

namespace {

constexpr TextStyle Window = TextStyle::Window;
constexpr TextStyle Document = TextStyle::Document;

// The name is copied without its terminating zero, and nothing here checks its length, so it must
// fit into MemoryName.
protocol::SatView sat(int memoryNumber, const char *name, const QDateTime &downloaded)
{
    protocol::SatView view;
    view.memoryNumber = memoryNumber;
    std::copy(name, name + qstrlen(name), view.record.MemoryName.begin());
    view.downloaded = downloaded;
    return view;
}

// Berlin's winter and summer, each as a record file gives a time back: with its own offset.
const QDateTime Winter = QDateTime::fromString(QStringLiteral("2026-12-22T15:55:00Z"), Qt::ISODate);
// 04:28:16 at five hours behind UTC is 09:28:16 UTC, which Berlin's summer time shows as
// 11:28:16+02:00. Neither constant depends on the TZ variable set later, since both strings carry
// their own offset.
const QDateTime Summer = QDateTime::fromString(QStringLiteral("2026-09-20T04:28:16-05:00"), Qt::ISODate);

}

// Every text of a reading, in both styles, in the time zone of Berlin and a
// German locale, whose decimal comma no text may take.
class TestReadingText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        // The Windows runtime takes a POSIX-style TZ string rather than a zone name. The sign
        // counts westward, so -1 means one hour ahead of UTC.
        qputenv("TZ", "CET-1CEST");
#else
        qputenv("TZ", "Europe/Berlin");
#endif
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // The lambdas are only stored here. They run in texts(), so a wrong text fails under its own
    // row's name.
    void texts_data()
    {
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("level readout") << Text([] { return protocol::levelReadout(45.3); }) << "45.3 dBuV ";
        // One decimal is kept even for a whole level, and the readout ends in a space that belongs
        // to the text.
        QTest::newRow("level readout, one digit") << Text([] { return protocol::levelReadout(8); }) << "8.0 dBuV ";
        QTest::newRow("level readout, negative") << Text([] { return protocol::levelReadout(-5); }) << "-5.0 dBuV ";
        QTest::newRow("level, window") << Text([] { return protocol::levelText(38.66, Window); }) << "38.7 dBuV";
        QTest::newRow("level, document") << Text([] { return protocol::levelText(38.66, Document); })
                                         << "38.7 dB\u00b5V";
        QTest::newRow("level, document, negative")
            << Text([] { return protocol::levelText(-5, Document); }) << "-5.0 dB\u00b5V";

        QTest::newRow("whole MHz, window") << Text([] { return protocol::wholeMhzText(1234, Window); }) << "1234MHz";
        QTest::newRow("whole MHz, window, negative")
            << Text([] { return protocol::wholeMhzText(-1, Window); }) << "-1MHz";
        QTest::newRow("whole MHz, document")
            << Text([] { return protocol::wholeMhzText(11550, Document); }) << "11550 MHz";
        QTest::newRow("MHz, window") << Text([] { return protocol::mhzText(474.25, Window); }) << "474.25MHz";
        QTest::newRow("MHz, window, whole") << Text([] { return protocol::mhzText(9, Window); }) << "9.00MHz";
        QTest::newRow("MHz, document, whole") << Text([] { return protocol::mhzText(9, Document); }) << "9 MHz";
        QTest::newRow("MHz, document, fraction")
            << Text([] { return protocol::mhzText(474.25, Document); }) << "474.25 MHz";
        // The value lies above 2147483647, so it would turn negative if the function narrowed it
        // to a signed 32-bit integer.
        QTest::newRow("MHz, document, beyond 32 bits")
            << Text([] { return protocol::wholeMhzText(2147516416, Document); }) << "2147516416 MHz";

        QTest::newRow("difference, window")
            << Text([] { return protocol::differenceText(45.3, 42.1, Window); }) << "\u0394 +3.2 dB";
        QTest::newRow("difference, document")
            << Text([] { return protocol::differenceText(45.3, 42.1, Document); }) << "+3.2 dB";
        QTest::newRow("difference, below")
            << Text([] { return protocol::differenceText(38, 40.5, Document); }) << "-2.5 dB";
        // 40 - 40.04 is -0.04, which plain formatting to one decimal would show as -0.0. The
        // expected +0.0 means the sign has to follow the rounded value.
        QTest::newRow("difference rounding to nothing")
            << Text([] { return protocol::differenceText(40, 40.04, Window); }) << "\u0394 +0.0 dB";
        // Without a reference level there is nothing to subtract: the window shows a dash after
        // the delta, the document spells the case out.
        QTest::newRow("no reference level, window")
            << Text([] { return protocol::differenceText(40, std::nullopt, Window); }) << "\u0394 \u2013";
        QTest::newRow("no reference level, document")
            << Text([] { return protocol::differenceText(40, std::nullopt, Document); }) << "outside the reference";

        QTest::newRow("VBW 0") << Text([] { return protocol::bandwidthText(protocol::videoBandwidth(0)); })
                               << "100 kHz";
        QTest::newRow("VBW 1") << Text([] { return protocol::bandwidthText(protocol::videoBandwidth(1)); }) << "10 kHz";
        QTest::newRow("VBW 2") << Text([] { return protocol::bandwidthText(protocol::videoBandwidth(2)); }) << "1 kHz";
        QTest::newRow("VBW 3") << Text([] { return protocol::bandwidthText(protocol::videoBandwidth(3)); }) << "100 Hz";
        // Code 4 is the first past the four known video codes. For the resolution codes below, 2
        // is already unknown.
        QTest::newRow("VBW unknown") << Text([] { return protocol::bandwidthText(protocol::videoBandwidth(4)); })
                                     << "ERROR";
        QTest::newRow("RBW 0") << Text([] { return protocol::bandwidthText(protocol::resolutionBandwidth(0)); })
                               << "300 kHz";
        QTest::newRow("RBW 1") << Text([] { return protocol::bandwidthText(protocol::resolutionBandwidth(1)); })
                               << "1 MHz";
        QTest::newRow("RBW unknown") << Text([] { return protocol::bandwidthText(protocol::resolutionBandwidth(2)); })
                                     << "ERROR";
        QTest::newRow("LNB") << Text([] {
            protocol::SatRecord r;
            r.Lnb18V = 1;
            return protocol::quantityText(protocol::lnbSupply(r));
        }) << "18 V";
        // 0.1f widened to double is about 0.10000000149, so the text has to be formed with float
        // precision to come out as 0.1.
        QTest::newRow("TV span as the record holds it") << Text([] {
            protocol::TvRecord r;
            r.Span = 0.1f;
            return protocol::quantityText(protocol::tvSpan(r));
        }) << "0.1 MHz";

        QTest::newRow("time, window") << Text([] { return protocol::timeText(Winter, Window); })
                                      << "2026-12-22 16:55:00";
        QTest::newRow("time, document") << Text([] { return protocol::timeText(Winter, Document); })
                                        << "2026-12-22 16:55:00+01:00";
        QTest::newRow("time, document, summer")
            << Text([] { return protocol::timeText(Summer, Document); }) << "2026-09-20 11:28:16+02:00";
        QTest::newRow("time unknown") << Text([] { return protocol::timeText(QDateTime(), Document); }) << "unknown";
        // Both styles repeat the date at each end, but the window leaves out the seconds and the
        // offset.
        QTest::newRow("span, window") << Text([] {
            return protocol::downloadSpanText(Winter, Winter.addSecs(600), Window);
        }) << "2026-12-22 16:55 to 2026-12-22 17:05";
        // The two ends lie on either side of a clock change, so each needs its own offset.
        QTest::newRow("span, document") << Text([] { return protocol::downloadSpanText(Summer, Winter, Document); })
                                        << "2026-09-20 11:28:16+02:00 to 2026-12-22 16:55:00+01:00";

        QTest::newRow("mode") << Text([] { return protocol::modeWord(protocol::Mode::Tv); }) << "TV";
        QTest::newRow("record name") << Text([] { return protocol::recordName(sat(5, "HOTBIRD H   ", Winter)); })
                                     << "Memory 05 HOTBIRD H";
        // A name of blanks counts as no name, and the separating space goes with it.
        QTest::newRow("record name, no memory name")
            << Text([] { return protocol::recordName(sat(7, "   ", Winter)); }) << "Memory 07";
        QTest::newRow("record name, TV") << Text([] {
            protocol::TvView tv;
            tv.memoryNumber = 3;
            return protocol::recordName(tv);
        }) << "Memory 03";
        QTest::newRow("trace name, window")
            << Text([] { return protocol::traceName(sat(5, "HOTBIRD H", Summer), Window); })
            << "Memory 05 HOTBIRD H, 2026-09-20 11:28";
        QTest::newRow("trace name, document")
            << Text([] { return protocol::traceName(sat(5, "HOTBIRD H", Summer), Document); })
            << "Memory 05 HOTBIRD H, 2026-09-20 11:28:16+02:00";
        // An invalid time drops the comma and the time altogether, whereas timeText() alone gives
        // "unknown" for it.
        QTest::newRow("trace name without a time")
            << Text([] { return protocol::traceName(sat(5, "HOTBIRD H", QDateTime()), Document); })
            << "Memory 05 HOTBIRD H";
        // A reference brings its record name ready made, so traceName() adds just the time to it.
        QTest::newRow("reference's trace name") << Text([] {
            const protocol::ReferenceTrace reference{protocol::Mode::Sat, QStringLiteral("Memory 02"), Winter, {}, {}};
            return protocol::traceName(reference, Window);
        }) << "Memory 02, 2026-12-22 16:55";
        QTest::newRow("title") << Text([] {
            return protocol::documentTitle(protocol::Mode::Sat,
                                           protocol::traceName(sat(5, "HOTBIRD H", Winter), Document));
        }) << "SAT Memory 05 HOTBIRD H, 2026-12-22 16:55:00+01:00";
    }

    void texts()
    {
        // The callable runs here, after initTestCase() has set the zone and the locale.
        QFETCH(Text, text);
        QFETCH(QString, expected);
        QCOMPARE(text(), expected);
    }
};

// The texts need no window system, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestReadingText)
#include "tst_readingtext.moc"
