#pragma once

#include "files/names.h"
#include "protocol/limits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace files {

// A record as its data files hold it, the CSV and the workbook alike: the
// settings as labelled values and the values the chart draws at each point.
struct RecordData
{
    protocol::Mode mode = protocol::Mode::Sat;
    // The files' name without extension, "SAT-05-HOTBIRD_H"; it names the workbook's sheet too.
    QString baseName;
    // "Memory 05 HOTBIRD H, 2026-12-24 11:30", as the chart's legend names the trace.
    QString traceName;
    // Label and value, ("mode", "SAT"), ("memory position", "05") ..., each on one line;
    // with a reference, ("reference", its name) and ("reference downloaded", its time);
    // judged against limits, ("limit minimum", "45.0 dBµV"), ("limit maximum", ...) where
    // one is set, and ("verdict at marker", "Pass") or at peak, last.
    QList<std::pair<QString, QString>> settings;
    // The record's points in its order.
    QList<double> freqs;
    QList<double> levels;
    // Empty without a reference; else its name and its level at each of freqs,
    // none outside its range.
    QString referenceName;
    QList<std::optional<double>> reference;

    bool hasReference() const { return !reference.isEmpty(); }
    // frequency_mhz, level_dbuv and, with a reference, reference_dbuv.
    QStringList columns() const;
};

RecordData recordData(const protocol::SatView &view, const protocol::ReferenceTrace *reference = nullptr,
                      const std::optional<protocol::Judgement> &judgement = std::nullopt);
RecordData recordData(const protocol::TvView &view, const protocol::ReferenceTrace *reference = nullptr,
                      const std::optional<protocol::Judgement> &judgement = std::nullopt);

}
