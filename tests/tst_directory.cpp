/*
 * Tests how the instrument's directory text becomes a list of occupied memory positions, and how a
 * position is turned into its two-character text, read back and put into a record command. The
 * parsing rows start from a well-formed text and damage single entries. They show that entries are
 * read at fixed offsets, yet a number may begin or end beyond its own four bytes.
 */
#include "protocol/directory.h"
#include "protocol/record.h"

#include <QTest>

using namespace protocol;

namespace {

// A directory in the instrument's layout: "\r\n", then entry i as "%03X " at
// 2 + 4 * i, then a line end up to the 405 bytes.
QByteArray directoryText(const QMap<int, QByteArray> &entries)
{
    QByteArray text = "\r\n";
    // leftJustified() pads but does not cut, so an entry longer than four bytes would shift those
    // after it.
    for (int i = 0; i < MemoryPositions; ++i)
        text += entries.value(i, "000").leftJustified(4, ' ');
    return text + "\r\n ";
}

} // namespace

class TestDirectory : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        // Of a directory that fails, the positions listed before its bad entry.
        QTest::addColumn<QList<int>>("occupied");

        QTest::newRow("empty directory") << directoryText({}) << true << QList<int>{};
        QTest::newRow("position 7 only") << directoryText({{7, "001"}}) << true << QList<int>{7};
        QTest::newRow("1 and FF listed, 0 not")
            << directoryText({{0, "001"}, {1, "0FF"}, {2, "000"}, {98, "0ff"}}) << true << QList<int>{0, 1, 98};
        // Offset 398 is entry 99, the last. Its number counts as a signed 32-bit value and is
        // listed when above zero: FFFFFFFF and 80000000 are negative, 7FFFFFFF is the largest
        // positive one.
        QTest::newRow("FFFFFFFF not listed") << directoryText({}).replace(398, 7, "FFFFFFFF") << true << QList<int>{};
        QTest::newRow("80000000 not listed") << directoryText({}).replace(398, 7, "80000000") << true << QList<int>{};
        QTest::newRow("7FFFFFFF listed") << directoryText({}).replace(398, 7, "7FFFFFFF") << true << QList<int>{99};
        // Entry 0 reads on through its neighbours up to the next space, 00000001000, and is not
        // zero; stopping after four digits would give 0.
        QTest::newRow("digits run on") << directoryText({}).replace(2, 8, "00000001") << true << QList<int>{0, 1};
        // Entry 4 is all white space, so its number is found in entry 5, which is then read again
        // for itself.
        QTest::newRow("white space before the digits")
            << directoryText({{3, "\r\n1"}, {4, "\t  "}, {5, "001"}}) << true << QList<int>{3, 4, 5};
        QTest::newRow("a zero byte after the digits")
            << directoryText({{5, QByteArray("01\0F", 4)}}) << true << QList<int>{5};
        QTest::newRow("G fails after listed entries")
            << directoryText({{0, "001"}, {1, "002"}, {50, " G0"}, {60, "001"}}) << false << QList<int>{0, 1};
        // The octal escape takes three digits, so the bytes are a space, a zero byte and the
        // character 1.
        QTest::newRow("a zero byte before an entry's number")
            << directoryText({{7, QByteArray(" \0001", 3)}}) << false << QList<int>{};
        QTest::newRow("text ends before the last entry") << directoryText({}).left(398) << false << QList<int>{};
        QTest::newRow("only white space at the last entry") << directoryText({}).left(398) + "  \r\n"
                                                            << false << QList<int>{};
        QTest::newRow("no text") << QByteArray() << false << QList<int>{};
    }

    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QList<int>, occupied);

        // An exactly sized copy, so that a read past the view would read past the heap block.
        const std::unique_ptr<char[]> exact(new char[text.size()]);
        std::copy(text.cbegin(), text.cend(), exact.get());
        const QByteArrayView view(exact.get(), text.size());
        const DirectoryEntries entries = readDirectoryEntries(view);
        QCOMPARE(entries.complete, ok);
        QCOMPARE(entries.occupied, occupied);
        // A bad entry costs parseDirectory() the whole list, while readDirectoryEntries() keeps
        // what came before it.
        QCOMPARE(parseDirectory(view), ok ? std::optional<QList<int>>(occupied) : std::nullopt);
    }

    void entryTextsRoundTrip()
    {
        for (int position = 0; position < MemoryPositions; ++position) {
            const QString text = directoryEntryText(position);
            QCOMPARE(text.size(), 2);
            // This check returns on failure, so the dereference below has a value.
            QCOMPARE(memoryNumber(text), std::optional<int>(position));
            QCOMPARE(recordCommand(*memoryNumber(text)), "MS" + text.toLatin1());
        }
    }

    void memoryNumberReadsLikePercentD_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("number");
        QTest::newRow("leading zero") << QStringLiteral("07") << std::optional<int>(7);
        QTest::newRow("one digit") << QStringLiteral("7") << std::optional<int>(7);
        QTest::newRow("white space and trailing text") << QStringLiteral(" 42x") << std::optional<int>(42);
        QTest::newRow("empty") << QString() << std::optional<int>();
        QTest::newRow("no digits") << QStringLiteral("A7") << std::optional<int>();
        // This is 2^32 + 7; wrapping to 32 bits would wrongly give position 7.
        QTest::newRow("beyond 32 bits") << QStringLiteral("4294967303") << std::optional<int>();
    }

    void memoryNumberReadsLikePercentD()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, number);
        QCOMPARE(memoryNumber(text), number);
    }
};

QTEST_APPLESS_MAIN(TestDirectory)
#include "tst_directory.moc"
