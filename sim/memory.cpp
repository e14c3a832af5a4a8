/*
 * Supplies the contents of the simulated instrument's memory positions. Settings become header
 * bytes and a seeded generator makes the points; both stay in binary form until text(),
 * directory() or record() turns them into the bytes to send. Raw text, where it is set, replaces
 * that encoding. The default memories derive each seed from the position, so their contents are
 * the same on every run.
 */
#include "sim/memory.h"

#include <QRandomGenerator>

#include <cmath>

namespace sim {

QByteArray MemoryRecord::text() const
{
    if (!rawText.isEmpty())
        return rawText;
    return recordText(header, points, layout);
}

QByteArray Memory::directory() const
{
    if (!rawDirectory.isEmpty())
        return rawDirectory;
    DirectoryEntries entries{};
    // An occupied position whose directoryValue is 0 would print as 000, just like a free one.
    for (int i = 0; i < PositionCount; ++i)
        entries[i] = positions[i] ? positions[i]->directoryValue : 0;
    return directoryText(entries);
}

QByteArray Memory::record(int position) const
{
    // The range is tested before the array is indexed; a position outside 0 to 99 gets the same
    // zero record as a free one.
    if (position >= 0 && position < PositionCount && positions[position])
        return positions[position]->text();
    return recordText(HeaderBytes{}, QList<Point>(PointCount));
}

namespace {
// A bell curve that is 1 at the centre and falls to 1/e, about 0.37, at one width to either side.
double bump(double x, double centre, double width)
{
    const double d = (x - centre) / width;
    return std::exp(-d * d);
}
}

QList<Point> satSpectrum(qint32 startFreq, qint32 stopFreq, quint32 seed)
{
    QRandomGenerator rng(seed);
    struct Carrier
    {
        double freq;
        double width;
        double level;
    };
    QList<Carrier> carriers;
    const int count = 4 + int(rng.bounded(5));
    for (int c = 0; c < count; ++c) {
        // The braces evaluate the three draws from left to right; another order would give a
        // different spectrum for the same seed.
        carriers.append(
            {startFreq + rng.bounded(1.0) * (stopFreq - startFreq), 8.0 + rng.bounded(25.0), 15.0 + rng.bounded(18.0)});
    }
    QList<Point> points;
    for (int i = 0; i < PointCount; ++i) {
        // Dividing by PointCount - 1 puts the last point exactly on stopFreq. From 950 to 2150 the
        // step is about 4.86, so point 1 lies at 954.86 and is stored as 955.
        const double f = startFreq + double(stopFreq - startFreq) * i / (PointCount - 1);
        double level = 35.0 + rng.bounded(5.0);
        // Carriers add to the floor and to each other. One of level 33 on a floor of 39 gives 72,
        // which the cap turns into 70, stored in tenths as 700.
        for (const Carrier &c : carriers)
            level += c.level * bump(f, c.freq, c.width);
        points.append({qint32(std::lround(f)), qint32(std::lround(qMin(level, 70.0) * 10))});
    }
    return points;
}

QList<Point> tvChannel(int visionLevel, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<Point> points;
    for (int i = 0; i < PointCount; ++i) {
        // There are 248 points but only 181 steps of 0.05 MHz, so some steps repeat: points 1 and
        // 2 both round to step 1.
        const int step = int(std::lround(180.0 * i / (PointCount - 1)));
        const double mhz = step * 0.05;
        const double noise = 20.0 + rng.bounded(6.0);
        double level = noise;
        // The strongest signal wins here instead of the sum. With visionLevel 75, step 25 is 1.25
        // MHz and gives 75, stored as 750.
        level = qMax(level, visionLevel * bump(mhz, 1.25, 0.12));
        level = qMax(level, (visionLevel - 22.0) * bump(mhz, 2.5, 1.4));
        level = qMax(level, (visionLevel - 17.0) * bump(mhz, 5.68, 0.1));
        level = qMax(level, (visionLevel - 13.0) * bump(mhz, 6.75, 0.1));
        level = qMax(level, (visionLevel - 20.0) * bump(mhz, 6.99, 0.1));
        points.append({step, qint32(std::lround(qMin(level, 80.0) * 10))});
    }
    return points;
}

Memory defaultSatMemory()
{
    struct Entry
    {
        int position;
        const char *name;
        qint16 offset;
        quint8 tone;
        quint8 v18;
        qint32 marker;
    };
    static const Entry entries[] = {
        {0, "ASTRA 19E", 9750, 0, 0, 1450},   {1, "ASTRA 19E H", 10600, 1, 1, 1200},
        {2, "HOTBIRD 13E", 9750, 0, 1, 1728}, {5, "HOTBIRD H", 10600, 1, 0, 1100},
        {7, "EUTELSAT 9E", 9750, 1, 1, 2000}, {12, "ASTRA 23E", 10600, 0, 0, 1377},
        {33, "C-BAND", -5150, 0, 1, 1040},    {98, "TEST IF", 0, 0, 0, 950},
    };
    Memory memory;
    for (const Entry &e : entries) {
        MemoryRecord r;
        SatSettings s;
        s.name = e.name;
        s.freqOffset = e.offset;
        s.tone22k = e.tone;
        s.lnb18V = e.v18;
        s.markerFreq = e.marker;
        r.header = satHeader(s);
        // A seed of its own gives each position a different spectrum.
        r.points = satSpectrum(s.startFreq, s.stopFreq, quint32(e.position + 1));
        memory.positions[e.position] = r;
    }
    return memory;
}

Memory defaultTvMemory()
{
    struct Entry
    {
        int position;
        qint8 atten;
        quint8 vbw;
        quint8 rbw;
        float span;
        int vision;
    };
    static const Entry entries[] = {
        {0, 0, 0, 0, 8.0f, 75},   {3, 10, 1, 1, 8.0f, 70},  {4, -10, 2, 0, 10.0f, 78},
        {10, 20, 3, 1, 8.0f, 60}, {61, 30, 0, 0, 8.0f, 72},
    };
    Memory memory;
    for (const Entry &e : entries) {
        MemoryRecord r;
        r.header = tvHeader({e.atten, e.vbw, e.rbw, e.span});
        // Seeds from 100 up keep clear of those in the satellite table, which end at 99.
        r.points = tvChannel(e.vision, quint32(100 + e.position));
        memory.positions[e.position] = r;
    }
    return memory;
}

}
