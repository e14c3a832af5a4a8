#include "files/recorddata.h"

#include "files/csv.h"
#include "files/reference.h"
#include "protocol/directory.h"
#include "protocol/record.h"

#include <charconv>

namespace files {

namespace {

// A setting's value on one line: a control character from the instrument would break it, and
// the workbook's XML takes none.
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

// The float the record holds, without the digits its widening to double would show.
QString number(float value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, end - text);
}

using Settings = QList<std::pair<const char *, QString>>;

RecordData makeData(protocol::Mode mode, QString baseName, QString traceName, const Settings &settings,
                    const std::array<double, protocol::TraceSize> &freqs,
                    const std::array<double, protocol::TraceSize> &levels, const protocol::ReferenceTrace *reference)
{
    RecordData data;
    data.mode = mode;
    data.baseName = std::move(baseName);
    data.traceName = printable(std::move(traceName));
    for (const auto &[label, value] : settings)
        data.settings.append({QLatin1String(label), printable(value)});
    data.freqs = QList<double>(freqs.begin(), freqs.begin() + protocol::PointCount);
    data.levels = QList<double>(levels.begin(), levels.begin() + protocol::PointCount);
    if (reference) {
        data.settings.append({QStringLiteral("reference"), printable(reference->name)});
        data.settings.append({QStringLiteral("reference downloaded"), timeText(reference->downloaded)});
        data.referenceName = printable(reference->name);
        for (const double freq : std::as_const(data.freqs))
            data.reference << reference->levelAt(freq);
    }
    return data;
}

}

QStringList RecordData::columns() const
{
    QStringList names{QStringLiteral("frequency_mhz")};
    if (isOverlay()) {
        for (qsizetype i = 1; i <= traces.size(); ++i)
            names << QStringLiteral("trace_%1_dbuv").arg(i);
        return names;
    }
    names << QStringLiteral("level_dbuv");
    if (hasReference())
        names << QStringLiteral("reference_dbuv");
    return names;
}

std::optional<double> RecordData::level(qsizetype point, qsizetype column) const
{
    if (isOverlay())
        return traces[column - 1].levels[point];
    return column == 1 ? std::optional(levels[point]) : reference[point];
}

RecordData recordData(const protocol::SatView &view, const protocol::ReferenceTrace *reference)
{
    const protocol::SatRecord &r = view.record;
    const Settings settings{{"mode", modeWord(protocol::Mode::Sat)},
                            {"memory position", protocol::directoryEntryText(view.memoryNumber)},
                            {"name", QString::fromLatin1(r.MemoryName.data())},
                            {"LNB", r.Lnb18V != 0 ? QStringLiteral("18V") : QStringLiteral("13V")},
                            {"22 kHz tone", r.Tone22k != 0 ? QStringLiteral("on") : QStringLiteral("off")},
                            {"start", view.readouts.start},
                            {"stop", view.readouts.stop},
                            {"span", view.readouts.span},
                            {"offset", protocol::mhzText(r.FreqOffset)},
                            {"downloaded", timeText(view.downloaded)}};
    return makeData(protocol::Mode::Sat, baseName(view), traceName(view), settings, r.FreqValues, r.LevelValues,
                    reference);
}

RecordData recordData(const protocol::TvView &view, const protocol::ReferenceTrace *reference)
{
    const protocol::TvRecord &r = view.record;
    const Settings settings{{"mode", modeWord(protocol::Mode::Tv)},
                            {"memory position", protocol::directoryEntryText(view.memoryNumber)},
                            {"attenuation", QString::number(r.Atten) + QStringLiteral("dB")},
                            {"span", number(r.Span) + QStringLiteral("MHz")},
                            {"VBW", protocol::vbwText(r.VbwCode)},
                            {"RBW", protocol::rbwText(r.RbwCode)},
                            {"downloaded", timeText(view.downloaded)}};
    return makeData(protocol::Mode::Tv, baseName(view), traceName(view), settings, r.FreqValues, r.LevelValues,
                    reference);
}

QString overlayName(qsizetype traceCount)
{
    return traceCount == 1 ? QStringLiteral("Overlay of 1 trace")
                           : QStringLiteral("Overlay of %1 traces").arg(traceCount);
}

RecordData overlayData(protocol::Mode mode, const QList<protocol::ReferenceTrace> &traces)
{
    RecordData data;
    if (traces.isEmpty())
        return data;
    data.mode = mode;
    data.baseName = modeWord(mode) + QStringLiteral("-overlay");
    data.traceName = overlayName(traces.size());
    data.settings.append({QStringLiteral("mode"), modeWord(mode)});
    data.settings.append({QStringLiteral("traces"), QString::number(traces.size())});
    const protocol::ReferenceTrace &first = traces.first();
    data.freqs = QList<double>(first.freqs.begin(), first.freqs.end());
    data.levels = QList<double>(first.levels.begin(), first.levels.end());
    for (qsizetype i = 0; i < traces.size(); ++i) {
        const protocol::ReferenceTrace &trace = traces[i];
        const QString label = QStringLiteral("trace %1").arg(i + 1);
        MatchedTrace matched{printable(trace.name), {}};
        data.settings.append({label, matched.name});
        data.settings.append({label + QStringLiteral(" downloaded"), timeText(trace.downloaded)});
        // The first trace's own levels, the others' at its frequencies.
        for (qsizetype p = 0; p < data.freqs.size(); ++p)
            matched.levels << (i == 0 ? std::optional(data.levels[p]) : trace.levelAt(data.freqs[p]));
        data.traces << matched;
    }
    return data;
}

}
