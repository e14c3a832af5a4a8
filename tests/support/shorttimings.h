#pragma once

#include "serial/timing.h"

// The mode switches' waits shortened; every other wait as the instrument needs it.
inline serial::Timings shortSwitchTimings()
{
    serial::Timings t;
    t.satSwitchMs = 150;
    t.tvSwitchMs = 75;
    t.settleMs = 20;
    return t;
}
