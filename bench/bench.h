#pragma once

// What the benchmarks share: the platform they draw on and how they sum up their runs.
#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <vector>

// Before the application is made: draw off screen unless a platform was chosen.
inline void offscreenUnlessChosen()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The middle one of a run's measurements, the upper of the two middle ones for an even count.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
