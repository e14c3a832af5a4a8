#include "protocol/directory.h"
#include "protocol/record.h"

#include <QDir>
#include <QFile>

#include <bit>
#include <cstdio>

using namespace protocol;

// Writes a few directories and SAT and TV records in the instrument's layout
// into <directory>/fuzz_directory, fuzz_satrecord and fuzz_tvrecord.
namespace {

QByteArray directory(const QList<int> &occupied)
{
    QByteArray text = "\r\n";
    for (int i = 0; i < MemoryPositions; ++i)
        text += QByteArray::number(occupied.contains(i) ? 0x1A0 + i : 0, 16).toUpper().rightJustified(3, '0') + ' ';
    return text + "\r\n>";
}

struct Point
{
    int first;
    int second;
};

QByteArray record(const MemoryHeader &header, const QList<Point> &points, int groupsPerLine)
{
    QByteArray text = "\r\n\r\n";
    for (int k = 0; k < int(header.size()); ++k) {
        text += QByteArray::number(header[k], 16).toUpper().rightJustified(2, '0');
        text += groupsPerLine > 0 && (k + 1) % groupsPerLine == 0 ? "\r\n" : " ";
    }
    text = text.leftJustified(PointsStart, ' ');
    for (const Point &point : points)
        text += (QByteArray::number(point.first) + ' ' + QByteArray::number(point.second)).leftJustified(10, ' ');
    return text.leftJustified(RecordLength, ' ');
}

void put(MemoryHeader &header, int offset, quint32 value, int width)
{
    for (int k = 0; k < width; ++k)
        header[offset + k] = quint8(value >> (8 * k));
}

QByteArray satRecord(int start, int stop, qint16 offset, bool lnb18V, bool tone, const char *name, int groupsPerLine)
{
    MemoryHeader header{};
    put(header, 8, quint32(start), 4);
    put(header, 12, quint32(stop), 4);
    put(header, 18, quint32((start + stop) / 2), 4);
    put(header, 22, quint32(stop - start), 4);
    header[26] = tone ? 1 : 0;
    header[27] = lnb18V ? 1 : 0;
    put(header, 28, quint16(offset), 2);
    for (int i = 0; name[i] != 0 && i < 12; ++i)
        header[80 + i] = quint8(name[i]);
    QList<Point> points;
    for (int i = 0; i < PointCount; ++i)
        points.append({start + (stop - start) * i / (PointCount - 1), 350 + (i % 40 < 6 ? 300 : (i * 7) % 50)});
    return record(header, points, groupsPerLine);
}

QByteArray tvRecord(qint8 atten, quint8 vbw, quint8 rbw, float span, int groupsPerLine)
{
    MemoryHeader header{};
    header[3] = quint8(atten);
    header[4] = vbw;
    header[5] = rbw;
    put(header, 23, std::bit_cast<quint32>(span), 4);
    QList<Point> points;
    for (int i = 0; i < PointCount; ++i) {
        const int first = 180 * i / (PointCount - 1);
        const bool carrier = (first >= 24 && first <= 28) || (first >= 134 && first <= 136);
        points.append({first, (carrier ? 700 : 250) + (i * 13) % 40});
    }
    return record(header, points, groupsPerLine);
}

bool writeFile(const QString &directory, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(directory);
    QFile file(directory + u'/' + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString dir = root + QStringLiteral("/fuzz_directory");
    const QString sat = root + QStringLiteral("/fuzz_satrecord");
    const QString tv = root + QStringLiteral("/fuzz_tvrecord");
    const bool ok = writeFile(dir, QStringLiteral("empty"), directory({}))
            && writeFile(dir, QStringLiteral("one"), directory({7}))
            && writeFile(dir, QStringLiteral("several"), directory({0, 1, 2, 5, 42, 98, 99}))
            && writeFile(sat, QStringLiteral("plain"), satRecord(950, 2150, 0, true, true, "ASTRA 19.2E", 0))
            && writeFile(sat, QStringLiteral("lines"), satRecord(10700, 11900, -9750, false, false, "LOW BAND", 16))
            && writeFile(sat, QStringLiteral("offset"), satRecord(1100, 1300, 16, true, false, "", 20))
            && writeFile(tv, QStringLiteral("plain"), tvRecord(10, 0, 0, 8.0f, 0))
            && writeFile(tv, QStringLiteral("lines"), tvRecord(-10, 3, 1, 100.0f, 16))
            && writeFile(tv, QStringLiteral("codes"), tvRecord(0, 4, 2, 2.5f, 20));
    if (!ok) {
        std::fprintf(stderr, "cannot write the corpus under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
