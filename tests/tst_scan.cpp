/*
 * Compares the scanners for hex numbers, decimals and decimal pairs with the C library's sscanf,
 * and the skipping of line runs with fixed positions. Both a table of awkward texts and 2000
 * random ones go through compareEverywhere, which tries every start position of a text. For
 * decimals one rule is added to those of sscanf: a value outside the range of int counts as not
 * read.
 */
#include "protocol/scan.h"

#include <QRandomGenerator>
#include <QTest>

#include <climits>
#include <cstdio>

using namespace protocol;

// Every scan is compared with the C library's sscanf on a zero-terminated copy
// of the same text, started at every position of it.
class TestScan : public QObject
{
    Q_OBJECT

private:
    static void compareEverywhere(const QByteArray &text)
    {
        // The appended zero ends sscanf's input; zero bytes inside the text end it earlier, and
        // later starts reach what follows them.
        const QByteArray terminated = text + '\0';
        for (qsizetype pos = 0; pos <= text.size(); ++pos) {
            const char *start = terminated.constData() + pos;
            const QByteArray where = "text " + text.toPercentEncoding() + " at " + QByteArray::number(pos);

            unsigned int hex = 0;
            // sscanf gives 0 or EOF when nothing converts, so only 1 counts as read.
            const bool hexRead = std::sscanf(start, "%x", &hex) == 1;
            const auto ourHex = scanHex(text, pos);
            QVERIFY2(ourHex.has_value() == hexRead, where.constData());
            if (hexRead)
                QVERIFY2(*ourHex == hex, where.constData());

            long first = 0;
            long second = 0;
            int end = 0;
            // %n does not count towards the result and gives the length from start, so pos is
            // added below.
            const bool decimalRead = std::sscanf(start, "%ld%n", &first, &end) == 1;
            // Where long is wider than int, sscanf reads 2147483648 as a number, yet the scanner
            // must refuse it.
            const bool fits = decimalRead && first >= INT_MIN && first <= INT_MAX;
            const auto ourDecimal = scanDecimal(text, pos);
            QVERIFY2(ourDecimal.has_value() == fits, where.constData());
            if (fits) {
                QVERIFY2(ourDecimal->value == first, where.constData());
                QVERIFY2(ourDecimal->end == pos + end, where.constData());
            }

            const bool pairRead = std::sscanf(start, "%ld %ld", &first, &second) == 2;
            const bool pairFits
                = pairRead && first >= INT_MIN && first <= INT_MAX && second >= INT_MIN && second <= INT_MAX;
            const auto ourPair = scanDecimalPair(text, pos);
            QVERIFY2(ourPair.has_value() == pairFits, where.constData());
            if (pairFits) {
                QVERIFY2(ourPair->first == first, where.constData());
                QVERIFY2(ourPair->second == second, where.constData());
            }
        }
    }

private slots:
    void matchesSscanf_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("1f 2A 0 ff");
        QTest::newRow("signs") << QByteArray("+1 -1 - + -0 +-5 --5");
        QTest::newRow("prefixes") << QByteArray("0x1F 0X 0xG -0x10 +0x 00x5");
        QTest::newRow("all C white space") << QByteArray(" \t\n\v\f\r7 \r\n-8");
        QTest::newRow("32-bit edges") << QByteArray("2147483647 2147483648 -2147483648 -2147483649 FFFFFFFF 100000000");
        QTest::newRow("beyond 64 bits") << QByteArray(
            "FFFFFFFFFFFFFFFF 10000000000000001 -FFFFFFFFFFFFFFFFF 99999999999999999999999");
        QTest::newRow("negative hex") << QByteArray("-FFFFFFFF -80000000 -1a");
        // In octal, as an escape of three digits ends there and a digit may follow it.
        QTest::newRow("zero byte inside") << QByteArrayLiteral("12\00034 \0 5 -\0006");
        QTest::newRow("high bytes") << QByteArray("\2405 \2056 \377");
        QTest::newRow("pairs") << QByteArray("950 350 x 5 12\r\n 13 7x8 9");
    }

    void matchesSscanf()
    {
        QFETCH(QByteArray, text);
        compareEverywhere(text);
    }

    void matchesSscanfOnRandomText()
    {
        // The zero byte is part of the alphabet, so the loop uses sizeof minus the closing zero
        // rather than strlen.
        static const char alphabet[] = " \t\r\n+-0123456789xXaAfFgG\0\x80";
        // A fixed seed gives the same texts in each run, so a failure can be repeated.
        QRandomGenerator random(20240601);
        for (int round = 0; round < 2000; ++round) {
            QByteArray text;
            const int length = random.bounded(1, 24);
            for (int i = 0; i < length; ++i)
                text += alphabet[random.bounded(int(sizeof alphabet - 1))];
            compareEverywhere(text);
            // A failed check returns only from compareEverywhere, so the loop has to stop itself.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void runSkippingStopsAtOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("run of all three") << QByteArray("ab\r\n \n\r7") << 2 << 7;
        QTest::newRow("tab is not stepped over") << QByteArray(" \t5") << 0 << 1;
        QTest::newRow("no run") << QByteArray("5 ") << 0 << 0;
        // The length is given because the constructor would otherwise stop at the zero byte.
        QTest::newRow("zero byte ends the run") << QByteArray(" \0 5", 4) << 0 << 1;
        QTest::newRow("run to the end") << QByteArray("1\r\n  ") << 1 << 5;
        // A start beyond the end comes back unchanged, not cut to the length 2.
        QTest::newRow("past the end") << QByteArray("12") << 9 << 9;
    }

    void runSkippingStopsAtOtherBytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, expected);
        QCOMPARE(skipLineRuns(text, from), qsizetype(expected));
    }
};

QTEST_APPLESS_MAIN(TestScan)
#include "tst_scan.moc"
