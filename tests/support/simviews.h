#pragma once

#include "protocol/views.h"
#include "sim/memory.h"

#include <QDateTime>

// The records of the simulated memory as downloaded at one fixed local time;
// tests that compare its text run in the time zone of Berlin.
inline QDateTime downloaded()
{
    return QDateTime(QDate(2026, 12, 22), QTime(16, 55, 0));
}

inline protocol::SatView satView(int position)
{
    return *protocol::satView(position, sim::defaultSatMemory().record(position), downloaded());
}

inline protocol::TvView tvView(int position)
{
    return *protocol::tvView(position, sim::defaultTvMemory().record(position), downloaded());
}
