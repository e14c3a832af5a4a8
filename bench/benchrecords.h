#pragma once

#include "sim/memory.h"

// A SAT record of the benchmarks' own: every position with a name and a spectrum of its own.
inline sim::MemoryRecord benchSatRecord(int position)
{
    sim::SatSettings s;
    s.name = "BENCH " + QByteArray::number(position);
    sim::MemoryRecord r;
    r.header = sim::satHeader(s);
    r.points = sim::satSpectrum(s.startFreq, s.stopFreq, quint32(position + 1));
    return r;
}
