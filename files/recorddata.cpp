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
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

Quantity mhz(qint64 value)
{
    return {double(value), QStringLiteral("MHz")};
}

RecordSetting bandwidth(const char *label, const std::optional<Quantity> &quantity)
{
    if (quantity)
        return {QLatin1String(label), *quantity};
    return {QLatin1String(label), protocol::bandwidthText(quantity)};
}

RecordData makeData(protocol::Mode mode, QString baseName, QString traceName, QList<RecordSetting> settings,
                    const std::array<double, protocol::TraceSize> &freqs,
                    const std::array<double, protocol::TraceSize> &levels, const protocol::ReferenceTrace *reference)
{
    RecordData data;
    data.mode = mode;
    data.baseName = std::move(baseName);
    data.traceName = printable(std::move(traceName));
    data.freqs = QList<double>(freqs.begin(), freqs.begin() + protocol::PointCount);
    data.levels = QList<double>(levels.begin(), levels.begin() + protocol::PointCount);
    if (reference) {
        data.referenceName = printable(protocol::traceName(*reference, TextStyle::Document));
        settings.append({QStringLiteral("reference"), data.referenceName});
        settings.append({QStringLiteral("reference downloaded"), reference->downloaded});
        for (const double freq : std::as_const(data.freqs))
            data.reference << reference->levelAt(freq);
    }
    for (RecordSetting &setting : settings) {
        if (auto *text = std::get_if<QString>(&setting.value))
            *text = printable(*text);
    }
    data.settings = std::move(settings);
    return data;
}

}

QString RecordSetting::text() const
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *quantity = std::get_if<Quantity>(&value))
        return protocol::quantityText(*quantity);
    return protocol::timeText(std::get<QDateTime>(value), TextStyle::Document);
}

QStringList RecordData::columns() const
{
    QStringList names{QStringLiteral("frequency_mhz"), QStringLiteral("level_dbuv")};
    if (hasReference())
        names << QStringLiteral("reference_dbuv");
    return names;
}

RecordData recordData(const protocol::SatView &view, const protocol::ReferenceTrace *reference)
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
                    std::move(settings), r.FreqValues, r.LevelValues, reference);
}

RecordData recordData(const protocol::TvView &view, const protocol::ReferenceTrace *reference)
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
                    std::move(settings), r.FreqValues, r.LevelValues, reference);
}

}
