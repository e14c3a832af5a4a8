#pragma once

#include "files/names.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>

namespace files {

// The most traces an overlay draws together, and their colours in their order
// as 0xRRGGBB, apart on the chart's white field and in the workbook's chart alike.
inline constexpr std::array<unsigned, 8> OverlayColours{0x000000, 0xd62728, 0x1f77b4, 0x2ca02c,
                                                        0xff7f0e, 0x9467bd, 0x8c564b, 0xe377c2};
inline constexpr int MaxOverlayTraces = int(OverlayColours.size());

// A trace beside others in an overlay: its name and its level at each
// frequency of the first trace, none outside its range.
struct MatchedTrace
{
    QString name;
    QList<std::optional<double>> levels;
};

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

    // Empty but for an overlay, whose freqs and levels are its first trace's:
    // its traces in their order, the first with its own levels.
    QList<MatchedTrace> traces;

    bool hasReference() const { return !reference.isEmpty(); }
    bool isOverlay() const { return !traces.isEmpty(); }
    // frequency_mhz, level_dbuv and, with a reference, reference_dbuv; an
    // overlay's frequency_mhz, trace_1_dbuv, trace_2_dbuv and so on.
    QStringList columns() const;
    // The value in a column after the frequency at a point; none where a
    // reference or a trace does not reach.
    std::optional<double> level(qsizetype point, qsizetype column) const;
};

RecordData recordData(const protocol::SatView &view, const protocol::ReferenceTrace *reference = nullptr);
RecordData recordData(const protocol::TvView &view, const protocol::ReferenceTrace *reference = nullptr);
// Traces of one mode drawn together, named "SAT-overlay" or "TV-overlay": the
// first one's frequencies in every row and each trace's level there as a
// reference's column has it; settings name each trace and its time of
// download. Empty for no trace.
RecordData overlayData(protocol::Mode mode, const QList<protocol::ReferenceTrace> &traces);
// "Overlay of 3 traces": what the overlay's legend, picture and workbook chart are titled.
QString overlayName(qsizetype traceCount);

}
