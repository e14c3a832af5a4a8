#include "files/csv.h"

#include "files/names.h"
#include "files/reference.h"
#include "protocol/directory.h"
#include "protocol/record.h"
#include "session/instrumentsession.h"

#include <QLocale>

#include <charconv>

namespace files {

namespace {

// A value in a "# " line: a control character from the instrument would break the line.
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

QString setting(const char *name, const QString &value)
{
    return QStringLiteral("# ") + QLatin1String(name) + QStringLiteral(": ") + printable(value) + u'\n';
}

// Shortest text that reads back as the same value; QString::number ignores the locale.
QString number(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The float the record holds, without the digits its widening to double would show.
QString number(float value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, end - text);
}

QString referenceLines(const ReferenceTrace *reference)
{
    if (!reference)
        return QString();
    return setting("reference", reference->name) + setting("reference downloaded", timeText(reference->downloaded));
}

QByteArray rows(const std::array<double, protocol::TraceSize> &freqs,
                const std::array<double, protocol::TraceSize> &levels, const ReferenceTrace *reference)
{
    QString text = reference ? QStringLiteral("frequency_mhz,level_dbuv,reference_dbuv\n")
                             : QStringLiteral("frequency_mhz,level_dbuv\n");
    for (int i = 0; i < protocol::PointCount; ++i) {
        text += number(freqs[size_t(i)]) + u',' + number(levels[size_t(i)]);
        if (reference) {
            text += u',';
            if (const std::optional<double> level = reference->levelAt(freqs[size_t(i)]))
                text += number(*level);
        }
        text += u'\n';
    }
    return text.toUtf8();
}

}

QString csvField(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + text + u'"';
}

QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QStringLiteral("unknown");
}

QByteArray csv(const session::SatView &view, const ReferenceTrace *reference)
{
    const protocol::SatRecord &r = view.record;
    const QString head = setting("mode", modeWord(RecordMode::Sat))
        + setting("memory position", protocol::directoryEntryText(view.memoryNumber))
        + setting("name", QString::fromLatin1(r.MemoryName.data()))
        + setting("LNB", r.Lnb18V != 0 ? QStringLiteral("18V") : QStringLiteral("13V"))
        + setting("22 kHz tone", r.Tone22k != 0 ? QStringLiteral("on") : QStringLiteral("off"))
        + setting("start", view.readouts.start) + setting("stop", view.readouts.stop)
        + setting("span", view.readouts.span) + setting("offset", protocol::mhzText(r.FreqOffset))
        + setting("downloaded", timeText(view.downloaded));
    return (head + referenceLines(reference)).toUtf8() + rows(r.FreqValues, r.LevelValues, reference);
}

QByteArray csv(const session::TvView &view, const ReferenceTrace *reference)
{
    const protocol::TvRecord &r = view.record;
    const QString head = setting("mode", modeWord(RecordMode::Tv))
        + setting("memory position", protocol::directoryEntryText(view.memoryNumber))
        + setting("attenuation", QString::number(r.Atten) + QStringLiteral("dB"))
        + setting("span", number(r.Span) + QStringLiteral("MHz")) + setting("VBW", protocol::vbwText(r.VbwCode))
        + setting("RBW", protocol::rbwText(r.RbwCode)) + setting("downloaded", timeText(view.downloaded));
    return (head + referenceLines(reference)).toUtf8() + rows(r.FreqValues, r.LevelValues, reference);
}

}
