#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace chart {

struct TickSet
{
    QList<double> values;
    QStringList labels; // empty when the axis shows no labels
};

// Places about `count` ticks at round values (1, 2 or 5 times a power of ten)
// between min and max, each labelled with `picture`; with `spreadEvenly` it
// places exactly `count` ticks from min to max at equal distances, unlabelled.
TickSet placeTicks(double min, double max, int count, bool spreadEvenly, const QString &picture);

// The round step (1, 2 or 5 times a power of ten) nearest to span / (count - 1).
double roundTickStep(double span, int count);

}
