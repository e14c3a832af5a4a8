#pragma once

#include "protocol/record.h"
#include "protocol/views.h"
#include "sim/memory.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>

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

// A memory name holds whatever bytes the meter keeps: control characters, a Latin-1 letter, and
// the two characters that XML must escape.
inline const QByteArray hostileMemoryName("\x43\x01\x54\x1b\x4c\x7f\x4e\xc3\x41\x4d\x3c\x26");

// The view with `name` as its memory name and caption.
inline protocol::SatView withMemoryName(protocol::SatView view, const QByteArray &name)
{
    view.record.MemoryName.fill(0);
    std::copy(name.cbegin(), name.cend(), view.record.MemoryName.begin());
    view.caption = protocol::satCaption(view.memoryNumber, view.record);
    return view;
}
