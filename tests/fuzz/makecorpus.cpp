// Writes the seed corpus of the fuzz targets from the simulated instrument's
// memory: its directories and every record it serves in each mode, plus a few
// layouts with line breaks. Usage: fuzz_makecorpus <corpus directory>
#include "sim/memory.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
bool writeFile(const QString &directory, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(directory);
    QFile file(directory + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeRecords(const QString &directory, const sim::Memory &memory)
{
    for (int i = 0; i < sim::PositionCount; ++i) {
        const auto &record = memory.positions[size_t(i)];
        if (!record)
            continue;
        sim::MemoryRecord broken = *record;
        broken.layout.pointGroupsPerLine = 8;
        if (!writeFile(directory, QString::asprintf("position%02d", i), record->text())
            || !writeFile(directory, QString::asprintf("position%02d-lines", i), broken.text()))
            return false;
    }
    return true;
}
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const sim::Memory sat = sim::defaultSatMemory();
    const sim::Memory tv = sim::defaultTvMemory();
    const bool ok = writeFile(root + "/fuzz_directory", "sat", sat.directory())
        && writeFile(root + "/fuzz_directory", "tv", tv.directory())
        && writeFile(root + "/fuzz_directory", "empty", sim::Memory{}.directory())
        && writeRecords(root + "/fuzz_satrecord", sat) && writeRecords(root + "/fuzz_tvrecord", tv);
    if (!ok) {
        std::fprintf(stderr, "could not write the corpus under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
