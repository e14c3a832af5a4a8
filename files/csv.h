#pragma once

#include "protocol/views.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace files {

struct RecordData;

// A record as CSV: UTF-8 text with "." as the decimal separator in every
// locale, the record's settings as lines starting with "# " (a line whose
// value holds a comma or a quote quoted whole, so that it stays one cell),
// the header frequency_mhz,level_dbuv, then one row per point in the record's
// order with the values the chart draws.
// With a reference, "# reference:" lines name it and a column reference_dbuv
// holds it at each frequency of the record, empty outside its range.
QByteArray csv(const RecordData &data);
QByteArray csv(const protocol::SatView &view, const protocol::ReferenceTrace *reference = nullptr);
QByteArray csv(const protocol::TvView &view, const protocol::ReferenceTrace *reference = nullptr);

// One field of a CSV row, quoted where a comma, a quote or a line break in it
// would break the row.
QString csvField(QString text);

// The time with its offset from UTC, so that it means the same everywhere;
// "unknown" for an invalid time.
QString timeText(const QDateTime &time);

}
