#pragma once

#include "files/names.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace session {
struct SatView;
struct TvView;
}

namespace files {

// A trace kept to compare later traces of the same mode with: its points in
// ascending frequency and the name a legend and a CSV give it.
struct ReferenceTrace
{
    RecordMode mode = RecordMode::Sat;
    QString name;
    QDateTime downloaded;
    std::vector<double> freqs;
    std::vector<double> levels;

    // The level at a frequency, linear between the two points around it; none
    // outside the first and the last frequency.
    std::optional<double> levelAt(double freq) const;
};

ReferenceTrace referenceOf(const session::SatView &view);
ReferenceTrace referenceOf(const session::TvView &view);

// "Memory 05 HOTBIRD H, 2026-12-24 11:30" (SAT) or "Memory 03, 2026-12-24 11:30" (TV), in local time.
QString traceName(const session::SatView &view);
QString traceName(const session::TvView &view);

}
