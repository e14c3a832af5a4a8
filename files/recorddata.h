#pragma once

#include "files/names.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace files {

// One of a record's settings: a text, a number with its unit, or a time.
struct RecordSetting
{
    QString label;
    std::variant<QString, protocol::Quantity, QDateTime> value;

    // As a document writes it: "SAT", "11550 MHz", "2026-12-24 11:30:00+01:00".
    QString text() const;
};

// A record as its data files hold it, the CSV and the workbook alike: the
// settings as labelled values and the values the chart draws at each point.
struct RecordData
{
    protocol::Mode mode = protocol::Mode::Sat;
    // The files' name without extension, "SAT-05-HOTBIRD_H"; it names the workbook's sheet too.
    QString baseName;
    // The trace as a document names it, "Memory 05 HOTBIRD H, 2026-12-24 11:30:00+01:00".
    QString traceName;
    // ("mode", "SAT"), ("memory position", "05"), ("start", 11550 MHz) ..., each on one line;
    // with a reference, ("reference", its name) and ("reference downloaded", its time) last.
    QList<RecordSetting> settings;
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

RecordData recordData(const protocol::SatView &view, const protocol::ReferenceTrace *reference = nullptr);
RecordData recordData(const protocol::TvView &view, const protocol::ReferenceTrace *reference = nullptr);

}
