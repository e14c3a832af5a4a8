#pragma once

#include "sim/recordtext.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace sim {

enum class Mode { Sat, Tv };

// The content of one occupied memory position.
struct MemoryRecord
{
    HeaderBytes header{};
    QList<Point> points;
    RecordLayout layout;
    // The value the directory shows for the position; must be nonzero.
    quint32 directoryValue = 1;
    // When not empty, sent verbatim in place of the encoded record.
    QByteArray rawText;

    QByteArray text() const;
};

// The 100 memory positions of one mode.
struct Memory
{
    std::array<std::optional<MemoryRecord>, PositionCount> positions;
    // When not empty, sent verbatim in place of the encoded directory.
    QByteArray rawDirectory;

    QByteArray directory() const;
    // A free position answers with an all-zero record.
    QByteArray record(int position) const;
};

// A satellite IF spectrum: points from startFreq to stopFreq, a noise floor of
// 35-40 dBuV and a few carriers of up to 70 dBuV; the same seed gives the
// same spectrum.
QList<Point> satSpectrum(qint32 startFreq, qint32 stopFreq, quint32 seed);
// A television channel over 0..9 MHz relative to the attenuation: vision
// carrier, colour subcarrier, two sound carriers and noise.
QList<Point> tvChannel(int visionLevel, quint32 seed);

Memory defaultSatMemory();
Memory defaultTvMemory();

}
