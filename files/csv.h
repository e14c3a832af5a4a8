#pragma once

#include "protocol/views.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace files {

struct RecordData;

// A record as CSV: UTF-8 text with "." as the decimal separator in every
// locale, the record's settings as lines starting with "# " (a line whose
// value holds a comma or a quote quoted whole, so that it stays one cell),
// the header frequency_mhz,level_dbuv, then one row per point in the record's
// order with the values the chart draws.
// With a reference, "# reference:" lines name it and a column reference_dbuv
// holds it at each frequency of the record, empty outside its range. An
// overlay has a level column for each trace after the frequency column.
QByteArray csv(const RecordData &data);
QByteArray csv(const protocol::SatView &view, const protocol::ReferenceTrace *reference = nullptr);
QByteArray csv(const protocol::TvView &view, const protocol::ReferenceTrace *reference = nullptr);

// One field of a CSV row, quoted where a comma, a quote or a line break in it
// would break the row.
QString csvField(QString text);

// A record of a CSV text: its fields as bytes, undecoded.
struct CsvRecord
{
    int line = 0;
    QList<QByteArray> fields;
    // The text ends inside a quote of this record.
    bool unclosed = false;
};

// The records of a CSV text as csvField() quotes them, one after the other,
// each with the line it starts on; empty lines are skipped. The text is read
// as bytes: a quote, a comma or a line's end is never part of a UTF-8
// character, and each field is decoded on its own.
class CsvReader
{
public:
    explicit CsvReader(QByteArrayView text)
        : m_text(text)
    {}

    // False after the last record. The record keeps its storage for the
    // next, so that a short row costs no allocation.
    bool next(CsvRecord &record);

private:
    void read(CsvRecord &record);

    QByteArrayView m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

}
