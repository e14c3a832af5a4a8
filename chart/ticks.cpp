#include "chart/ticks.h"

#include "chart/labelformat.h"

#include <cmath>

namespace chart {

double roundTickStep(double span, int count)
{
    const double raw = std::fabs(span) / std::max(1, count - 1);
    if (!(raw > 0) || !std::isfinite(raw))
        return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / decade;
    // Nearest of 1, 2, 5, 10 on a logarithmic scale.
    double factor = 10;
    if (mantissa < std::sqrt(2.0))
        factor = 1;
    else if (mantissa < std::sqrt(10.0))
        factor = 2;
    else if (mantissa < std::sqrt(50.0))
        factor = 5;
    return factor * decade;
}

TickSet placeTicks(double min, double max, int count, bool spreadEvenly, const QString &picture)
{
    TickSet ticks;
    if (min > max)
        std::swap(min, max);
    if (count < 1 || !std::isfinite(min) || !std::isfinite(max))
        return ticks;

    if (spreadEvenly) {
        for (int i = 0; i < count; ++i)
            ticks.values.append(count == 1 ? min : min + (max - min) * i / (count - 1));
        return ticks;
    }

    const double step = roundTickStep(max - min, count);
    if (step <= 0) {
        ticks.values.append(min);
    } else {
        const double tolerance = step * 1e-9;
        const double first = std::ceil((min - tolerance) / step);
        const double last = std::floor((max + tolerance) / step);
        // Multiples of the step, not repeated additions, keep 0.1 + 0.2 errors out
        // of labels. The multiples are counted in an int: after deep zooms they
        // pass 2^53, where adding 1 to a double no longer changes it.
        const double n = last - first;
        const int steps = n >= 0 && n <= 4.0 * count ? int(n) : -1;
        for (int i = 0; i <= steps; ++i) {
            const double v = (first + i) * step;
            if (ticks.values.isEmpty() || v != ticks.values.last())
                ticks.values.append(v);
        }
        if (ticks.values.isEmpty())
            ticks.values.append(min);
    }
    for (double v : std::as_const(ticks.values))
        ticks.labels.append(formatLabel(v, picture));
    return ticks;
}

}
