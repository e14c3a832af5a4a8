/*
 * Encodes headers, points and directory entries as the fixed-width text the simulated instrument
 * sends. Settings are first written into a 100-byte header at fixed offsets, then recordText()
 * prints that header in hexadecimal and the points in decimal. The position of a group in the text
 * carries its meaning, so widths and padding matter as much as the values.
 */
#include "sim/recordtext.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {
template<typename... Args>
QByteArray format(const char *pattern, Args... args)
{
    // Two 32-bit decimals and a space need at most 23 characters. snprintf returns the length it
    // wanted, so the result is clamped to what the buffer holds, and to 0 on an error.
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, pattern, args...);
    return QByteArray(buf, qBound(0, n, int(sizeof buf) - 1));
}

void padTo(QByteArray &text, int length)
{
    if (text.size() >= length)
        return;
    text.append(QByteArray(length - text.size() - 2, ' '));
    text.append("\r\n");
}
}

QByteArray directoryText(const DirectoryEntries &entries)
{
    QByteArray text = "\r\n";
    // 2 bytes and 100 groups of 4 make 402; padTo() adds one space and the line end to reach 405.
    for (quint32 value : entries)
        text.append(format("%03X ", value));
    padTo(text, DirectoryLength);
    return text;
}

QByteArray recordText(const HeaderBytes &header, const QList<Point> &points, const RecordLayout &layout)
{
    QByteArray text = "\r\n  ";
    for (int k = 0; k < HeaderSize; ++k) {
        const bool lineStart = layout.headerGroupsPerLine > 0 && k > 0 && k % layout.headerGroupsPerLine == 0;
        if (lineStart && layout.headerLineFeeds)
            text.append('\n');
        const bool lineEnd = layout.headerGroupsPerLine > 0 && (k + 1) % layout.headerGroupsPerLine == 0;
        text.append(format("%02X", header[k]));
        text.append(lineEnd ? '\r' : ' ');
    }
    // The default layout reaches 304 bytes plus 6 line feeds, so 3 spaces are added. With fewer
    // than 10 groups per line the line feeds pass 313 and the points start later.
    if (text.size() < FirstPointGroup)
        text.append(QByteArray(FirstPointGroup - text.size(), ' '));
    for (int i = 0; i < points.size(); ++i) {
        if (layout.pointGroupsPerLine > 0 && i > 0 && i % layout.pointGroupsPerLine == 0)
            text.append("\r\n");
        const QByteArray group = format("%d %d", points[i].first, points[i].second);
        text.append(group.leftJustified(PointGroupWidth, ' '));
    }
    padTo(text, RecordLength);
    return text;
}

void putInt16(HeaderBytes &header, int at, qint16 value)
{
    // Unsigned arithmetic gives the two's complement bytes: -5150 is 0xEBE2 and is stored as E2
    // EB.
    const auto u = quint16(value);
    header[at] = quint8(u & 0xFF);
    header[at + 1] = quint8(u >> 8);
}

void putInt32(HeaderBytes &header, int at, qint32 value)
{
    const auto u = quint32(value);
    for (int i = 0; i < 4; ++i)
        header[at + i] = quint8(u >> (8 * i));
}

void putFloat(HeaderBytes &header, int at, float value)
{
    // Copies the bit pattern, not the number: 8.0f is 0x41000000, stored as 00 00 00 41.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(header, at, qint32(bits));
}

void putText(HeaderBytes &header, int at, int width, const QByteArray &text)
{
    // Short text is filled up with zeros; longer text is cut at width and then has no terminating
    // zero.
    for (int i = 0; i < width; ++i)
        header[at + i] = i < text.size() ? quint8(text[i]) : 0;
}

HeaderBytes satHeader(const SatSettings &s)
{
    HeaderBytes h{};
    h[0] = 0x01;
    putInt32(h, 8, s.startFreq);
    putInt32(h, 12, s.stopFreq);
    putInt32(h, 18, s.markerFreq);
    putInt32(h, 22, s.span);
    h[26] = s.tone22k;
    h[27] = s.lnb18V;
    putInt16(h, 28, s.freqOffset);
    putText(h, 80, 12, s.name);
    return h;
}

HeaderBytes tvHeader(const TvSettings &s)
{
    HeaderBytes h{};
    h[0] = 0x02;
    // A negative value keeps its two's complement byte, so -10 prints as F6.
    h[3] = quint8(s.atten);
    h[4] = s.vbwCode;
    h[5] = s.rbwCode;
    putFloat(h, 23, s.span);
    return h;
}

}
