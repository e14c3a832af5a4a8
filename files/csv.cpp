/*
 * Writes a record as CSV text. The overloads for SAT and TV views first build a RecordData, so
 * both modes and the optional reference column go through one writer. That writer puts out the
 * settings, then the column header, then one row per point.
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
    // Quotes inside are doubled before the outer ones go on: a"b becomes "a""b".
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + text + u'"';
}

QString timeText(const QDateTime &t)
{
    // Qt::ISODate prints a plain local time without an offset, hence the conversion to a fixed
    // one.
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QStringLiteral("unknown");
}

QByteArray csv(const RecordData &data)
{
    QString text;
    for (const auto &[label, value] : data.settings)
        text += csvField(QStringLiteral("# ") + label + QStringLiteral(": ") + value) + u'\n';
    text += data.columns().join(u',') + u'\n';
    for (qsizetype i = 0; i < data.freqs.size(); ++i) {
        text += number(data.freqs[i]) + u',' + number(data.levels[i]);
        if (data.hasReference()) {
            // The comma is written even where the reference has no level, so that each row keeps
            // three fields.
            text += u',';
            if (const std::optional<double> level = data.reference[i])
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
