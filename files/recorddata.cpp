/*
 * Flattens SAT and TV views, and overlays of several traces, into one RecordData: a list of
 * labelled settings, the frequencies and the levels at them. The two recordData() overloads gather
 * the settings of their mode and leave the rest to makeData(), while overlayData() fills the
 * structure itself. A writer then walks the table through columns() and level(), which must agree
 * on the column numbers: 0 is the frequency, and levels start at 1.
 */
#include "files/recorddata.h"

#include "protocol/directory.h"
#include "protocol/record.h"

namespace files {

namespace {

using protocol::Quantity;
using protocol::TextStyle;

// A setting's value on one line: a control character from the instrument would break it, and
// the workbook's XML takes none.
QString printable(QString text)
{
    for (QChar &c : text) {
        // One space replaces each control character, so "AB\nCD" becomes "AB CD"; those at either
        // end are trimmed away afterwards.
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

Quantity mhz(qint64 value)
{
    return {double(value), QStringLiteral("MHz")};
}

// A known bandwidth stays a number with its unit, so that a writer can still treat it as a value;
// without one the setting holds the text that stands for its absence.
RecordSetting bandwidth(const char *label, const std::optional<Quantity> &quantity)
{
    if (quantity)
        return {QLatin1String(label), *quantity};
    return {QLatin1String(label), protocol::bandwidthText(quantity)};
}

// Builds the data common to both modes. The settings keep a fixed order: the record's own, then
// the reference's, then the limits and the verdict. A null reference or an empty judgement simply
// adds none of its settings.
RecordData makeData(protocol::Mode mode, QString baseName, QString traceName, QList<RecordSetting> settings,
                    const std::array<double, protocol::TraceSize> &freqs,
                    const std::array<double, protocol::TraceSize> &levels, const protocol::ReferenceTrace *reference,
                    const std::optional<protocol::Judgement> &judgement)
{
    RecordData data;
    data.mode = mode;
    data.baseName = std::move(baseName);
    data.traceName = printable(std::move(traceName));
    // Frequencies and levels are cut to the same PointCount entries, so one index serves both
    // lists.
    data.freqs = QList<double>(freqs.begin(), freqs.begin() + protocol::PointCount);
    data.levels = QList<double>(levels.begin(), levels.begin() + protocol::PointCount);
    if (reference) {
        data.referenceName = printable(protocol::traceName(*reference, TextStyle::Document));
        settings.append({QStringLiteral("reference"), data.referenceName});
        settings.append({QStringLiteral("reference downloaded"), reference->downloaded});
        // Needs data.freqs filled already: the reference is resampled at the record's own
        // frequencies, so that level() can index it by the record's point number.
        data.reference = reference->levelsAt(data.freqs);
    }
    // Text settings, such as the memory name, are cleaned here in one place; quantities and times
    // are left as they are. The limit settings are appended after this loop and do not pass
    // through it.
    for (RecordSetting &setting : settings) {
        if (auto *text = std::get_if<QString>(&setting.value))
            *text = printable(*text);
    }
    data.settings = std::move(settings);
    if (judgement) {
        data.settings.append({QStringLiteral("limit minimum"), protocol::levelQuantity(judgement->limits.minimum)});
        // The maximum is optional; with only a minimum set, the verdict follows the minimum
        // directly.
        if (judgement->limits.maximum)
            data.settings.append(
                {QStringLiteral("limit maximum"), protocol::levelQuantity(*judgement->limits.maximum)});
        data.settings.append({QStringLiteral("verdict at ") + judgement->readAt, protocol::verdictText(*judgement)});
    }
    return data;
}

}

QString RecordSetting::text() const
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *quantity = std::get_if<Quantity>(&value))
        return protocol::quantityText(*quantity);
    // Text and quantity are ruled out above, so the value must be a time; std::get would throw for
    // anything else.
    return protocol::timeText(std::get<QDateTime>(value), TextStyle::Document);
}

// The order here is the numbering that level() expects. An overlay of two traces gives
// frequency_mhz, trace_1_dbuv and trace_2_dbuv, and no separate level or reference column.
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

// The column is an index into columns() and must be at least 1, as the frequency in column 0 is
// not a level. In an overlay, column 1 is traces[0]. Otherwise 1 is the record's own level, which
// is always there, and 2 is the reference, which may be asked for only when there is one. Neither
// index is checked.
std::optional<double> RecordData::level(qsizetype point, qsizetype column) const
{
    if (isOverlay())
        return traces[column - 1].levels[point];
    return column == 1 ? std::optional(levels[point]) : reference[point];
}

// Start, stop and span come from the view's readouts, while the offset comes from the record
// itself. The name is passed on raw, since makeData() cleans it.
RecordData recordData(const protocol::SatView &view, const protocol::ReferenceTrace *reference,
                      const std::optional<protocol::Judgement> &judgement)
{
    const protocol::SatRecord &r = view.record;
    QList<RecordSetting> settings{
        {QStringLiteral("mode"), protocol::modeWord(protocol::Mode::Sat)},
        {QStringLiteral("memory position"), protocol::directoryEntryText(view.memoryNumber)},
        {QStringLiteral("name"), QString::fromLatin1(r.MemoryName.data())},
        {QStringLiteral("LNB"), protocol::lnbSupply(r)},
        {QStringLiteral("22 kHz tone"), r.Tone22k != 0 ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("start"), mhz(view.readouts.start)},
        {QStringLiteral("stop"), mhz(view.readouts.stop)},
        {QStringLiteral("span"), mhz(view.readouts.span)},
        {QStringLiteral("offset"), mhz(r.FreqOffset)},
        {QStringLiteral("downloaded"), view.downloaded}};
    return makeData(protocol::Mode::Sat, baseName(view), protocol::traceName(view, TextStyle::Document),
                    std::move(settings), r.FreqValues, r.LevelValues, reference, judgement);
}

// A TV record gets no name setting; attenuation and bandwidths take the place of the SAT supply
// and tone settings.
RecordData recordData(const protocol::TvView &view, const protocol::ReferenceTrace *reference,
                      const std::optional<protocol::Judgement> &judgement)
{
    const protocol::TvRecord &r = view.record;
    QList<RecordSetting> settings{{QStringLiteral("mode"), protocol::modeWord(protocol::Mode::Tv)},
                                  {QStringLiteral("memory position"), protocol::directoryEntryText(view.memoryNumber)},
                                  {QStringLiteral("attenuation"), Quantity{double(r.Atten), QStringLiteral("dB")}},
                                  {QStringLiteral("span"), protocol::tvSpan(r)},
                                  bandwidth("VBW", protocol::videoBandwidth(r.VbwCode)),
                                  bandwidth("RBW", protocol::resolutionBandwidth(r.RbwCode)),
                                  {QStringLiteral("downloaded"), view.downloaded}};
    return makeData(protocol::Mode::Tv, baseName(view), protocol::traceName(view, TextStyle::Document),
                    std::move(settings), r.FreqValues, r.LevelValues, reference, judgement);
}

QString overlayName(qsizetype traceCount)
{
    return traceCount == 1 ? QStringLiteral("Overlay of 1 trace")
                           : QStringLiteral("Overlay of %1 traces").arg(traceCount);
}

// The first trace sets the frequency axis for the whole overlay, so the order of the traces
// matters: putting another one first changes the rows and the points at which the rest are read.
RecordData overlayData(protocol::Mode mode, const QList<protocol::ReferenceTrace> &traces)
{
    RecordData data;
    // No traces give a default RecordData; going on would call first() on an empty list.
    if (traces.isEmpty())
        return data;
    data.mode = mode;
    data.baseName = protocol::modeWord(mode) + QStringLiteral("-overlay");
    data.traceName = overlayName(traces.size());
    data.settings.append({QStringLiteral("mode"), protocol::modeWord(mode)});
    data.settings.append({QStringLiteral("traces"), Quantity{double(traces.size()), {}}});
    const protocol::ReferenceTrace &first = traces.first();
    data.freqs = QList<double>(first.freqs.begin(), first.freqs.end());
    data.levels = QList<double>(first.levels.begin(), first.levels.end());
    for (qsizetype i = 0; i < traces.size(); ++i) {
        const protocol::ReferenceTrace &trace = traces[i];
        // Counted from 1 so that the label "trace 2" matches the column trace_2_dbuv, which holds
        // traces[1].
        const QString label = QStringLiteral("trace %1").arg(i + 1);
        // The first trace's own levels, the others' at its frequencies.
        MatchedTrace matched{printable(protocol::traceName(trace, TextStyle::Document)),
                             i == 0 ? QList<std::optional<double>>(data.levels.begin(), data.levels.end())
                                    : trace.levelsAt(data.freqs)};
        data.settings.append({label, matched.name});
        data.settings.append({label + QStringLiteral(" downloaded"), trace.downloaded});
        data.traces << matched;
    }
    return data;
}

}
