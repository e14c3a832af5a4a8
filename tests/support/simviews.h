#pragma once

#include "session/instrumentsession.h"
#include "sim/memory.h"

#include <QDateTime>

// The records of the simulated memory as downloaded at one fixed local time;
// tests that compare its text run in the time zone of Berlin.
inline QDateTime downloaded()
{
    return QDateTime(QDate(2026, 12, 22), QTime(16, 55, 0));
}

inline session::SatView satView(int position)
{
    return *session::satView(position, sim::defaultSatMemory().record(position), downloaded());
}

inline session::TvView tvView(int position)
{
    return *session::tvView(position, sim::defaultTvMemory().record(position), downloaded());
}
