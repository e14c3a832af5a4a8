/*
 * Writes record data as CSV text and splits CSV text back into records of undecoded bytes. For
 * writing, the overloads for views first build a RecordData, so settings, header and rows are laid
 * out in one place. For reading, next() prepares the record and read() fills it, moving the offset
 * and the line count on from where the last record ended.
 */
#include "files/csv.h"

#include "files/recorddata.h"

#include <QLocale>

namespace files {

namespace {

// Shortest text that reads back as the same value; QString::number ignores the locale.
QString number(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

}

QString csvField(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled before the outer pair is added, as that pair must stay single: 5"
    // dish, big becomes "5"" dish, big".
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + text + u'"';
}

bool CsvReader::next(CsvRecord &record)
{
    while (m_at < m_text.size()) {
        // Taken before reading, because a line break inside quotes moves the count on while the
        // record still starts here.
        record.line = m_line;
        record.fields.resize(1);
        record.fields.first().resize(0);
        record.unclosed = false;
        read(record);
        // One empty field means an empty line, or a line holding just a pair of quotes; a lone
        // comma gives two fields and is returned.
        if (record.fields.size() > 1 || !record.fields.first().isEmpty())
            return true;
    }
    return false;
}

void CsvReader::read(CsvRecord &record)
{
    bool quoted = false;
    while (m_at < m_text.size()) {
        const char c = m_text[m_at++];
        QByteArray &field = record.fields.last();
        if (c == '\n')
            ++m_line;
        if (quoted) {
            // A doubled quote inside quotes stands for one; the second is consumed here so that it
            // does not close the field.
            if (c == '"' && m_at < m_text.size() && m_text[m_at] == '"')
                field += m_text[m_at++];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.fields << QByteArray();
        } else if (c == '\n') {
            // A copy made on Windows may end its lines with CR LF.
            if (field.endsWith('\r'))
                field.chop(1);
            return;
        } else {
            field += c;
        }
    }
    record.unclosed = quoted;
}

QByteArray csv(const RecordData &data)
{
    QString text;
    for (const RecordSetting &setting : data.settings)
        text += csvField(QStringLiteral("# ") + setting.label + QStringLiteral(": ") + setting.text()) + u'\n';
    const QStringList columns = data.columns();
    text += columns.join(u',') + u'\n';
    for (qsizetype i = 0; i < data.freqs.size(); ++i) {
        text += number(data.freqs[i]);
        for (qsizetype c = 1; c < columns.size(); ++c) {
            // The comma is written even when the level is missing, so that later columns keep
            // their place.
            text += u',';
            if (const std::optional<double> level = data.level(i, c))
                text += number(*level);
        }
        text += u'\n';
    }
    return text.toUtf8();
}

QByteArray csv(const protocol::SatView &view, const protocol::ReferenceTrace *reference)
{
    return csv(recordData(view, reference));
}

QByteArray csv(const protocol::TvView &view, const protocol::ReferenceTrace *reference)
{
    return csv(recordData(view, reference));
}

}
