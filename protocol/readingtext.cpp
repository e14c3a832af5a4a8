/*
 * Turns readings into the texts of windows and documents, with TextStyle choosing between the two
 * forms. Small formatters for numbers, levels and times feed the larger ones: recordName() joins
 * memory position and name, traceName() appends the time of download, and documentTitle() puts the
 * mode in front. Values with a unit stay apart as a Quantity until quantityText() joins them. The
 * functions share no state, so they can be called in any order.
 */
#include "protocol/readingtext.h"

#include "protocol/directory.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace protocol {

namespace {

// Shortest text that reads back as the same value; QString::number ignores the locale.
QString number(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString localText(const QDateTime &time, const QString &format)
{
    // Converts first, so a time held in UTC or another zone is written in the computer's local
    // time.
    return time.toLocalTime().toString(format);
}

// A window's time in a name or a span: to the minute.
QString windowMinute(const QDateTime &time)
{
    return localText(time, QStringLiteral("yyyy-MM-dd HH:mm"));
}

}

QString modeWord(Mode mode)
{
    return mode == Mode::Sat ? QStringLiteral("SAT") : QStringLiteral("TV");
}

QString wholeMhzText(qint64 mhz, TextStyle style)
{
    return QString::number(mhz) + (style == TextStyle::Window ? QStringLiteral("MHz") : QStringLiteral(" MHz"));
}

QString mhzText(double mhz, TextStyle style)
{
    // Two fixed decimals keep a window's readout steady, 9 as "9.00MHz"; a document gets the
    // shortest form, "9 MHz".
    if (style == TextStyle::Window)
        return QString::number(mhz, 'f', 2) + QStringLiteral("MHz");
    return number(mhz) + QStringLiteral(" MHz");
}

QString levelReadout(double level)
{
    return QString::asprintf("%2.1f dBuV ", level);
}

QString levelText(double level, TextStyle style)
{
    // The readout ends in a space, which is trimmed here so that the text can stand within others.
    if (style == TextStyle::Window)
        return levelReadout(level).trimmed();
    return QString::asprintf("%.1f", level) + QStringLiteral(" dB\u00b5V");
}

QString differenceText(double level, std::optional<double> referenceLevel, TextStyle style)
{
    const bool window = style == TextStyle::Window;
    if (!referenceLevel)
        return window ? QStringLiteral("\u0394 \u2013") : QStringLiteral("outside the reference");
    double delta = level - *referenceLevel;
    // A difference that rounds to nothing reads "+0.0", not "-0.0".
    if (std::fabs(delta) < 0.05)
        delta = 0;
    // The plus flag writes the sign of a gain too: 45.3 against 42.1 gives "+3.2 dB".
    const QString text = QString::asprintf("%+.1f dB", delta);
    return window ? QStringLiteral("\u0394 ") + text : text;
}

QString quantityText(const Quantity &quantity)
{
    // Levels read to a tenth of a dB wherever a document gives one.
    if (quantity.unit == levelQuantity(0).unit)
        return levelText(quantity.value, TextStyle::Document);
    if (quantity.unit.isEmpty())
        return number(quantity.value);
    return number(quantity.value) + u' ' + quantity.unit;
}

Quantity levelQuantity(double level)
{
    return {level, QStringLiteral("dB\u00b5V")};
}

Quantity lnbSupply(const SatRecord &record)
{
    return {record.Lnb18V != 0 ? 18.0 : 13.0, QStringLiteral("V")};
}

Quantity tvSpan(const TvRecord &record)
{
    char text[64];
    // to_chars on the float itself gives the shortest digits that identify it, "0.1", and reading
    // those back as a double gives 0.1. It writes no terminating zero, hence the explicit length
    // below.
    const auto end = std::to_chars(text, text + sizeof text, record.Span).ptr;
    return {QByteArray(text, end - text).toDouble(), QStringLiteral("MHz")};
}

std::optional<Quantity> videoBandwidth(quint8 code)
{
    // The codes are those of vbwText(), here as number and unit; an unknown code gives nothing,
    // which bandwidthText() turns into "ERROR".
    switch (code) {
    case 0:
        return Quantity{100, QStringLiteral("kHz")};
    case 1:
        return Quantity{10, QStringLiteral("kHz")};
    case 2:
        return Quantity{1, QStringLiteral("kHz")};
    case 3:
        return Quantity{100, QStringLiteral("Hz")};
    default:
        return std::nullopt;
    }
}

std::optional<Quantity> resolutionBandwidth(quint8 code)
{
    switch (code) {
    case 0:
        return Quantity{300, QStringLiteral("kHz")};
    case 1:
        return Quantity{1, QStringLiteral("MHz")};
    default:
        return std::nullopt;
    }
}

QString bandwidthText(const std::optional<Quantity> &bandwidth)
{
    return bandwidth ? quantityText(*bandwidth) : QStringLiteral("ERROR");
}

QString offsetText(const QDateTime &time)
{
    // The offset is the one in force at that time, so summer and winter times can differ. The sign
    // is written separately, because the whole hours of an offset such as -00:30 are zero and
    // would lose it: -12600 seconds make 210 minutes and "-03:30".
    const int offset = time.toLocalTime().offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

QString timeText(const QDateTime &time, TextStyle style)
{
    // Caught before formatting, since an invalid time would give an empty text.
    if (!time.isValid())
        return QStringLiteral("unknown");
    const QString local = localText(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return style == TextStyle::Window ? local : local + offsetText(time);
}

QString downloadSpanText(const QDateTime &first, const QDateTime &last, TextStyle style)
{
    if (style == TextStyle::Window)
        return QStringLiteral("%1 to %2").arg(windowMinute(first), windowMinute(last));
    return QStringLiteral("%1 to %2").arg(timeText(first, style), timeText(last, style));
}

QString memoryName(const SatView &view)
{
    // Reads up to the terminating zero, then drops blanks at both ends; a name of blanks alone
    // comes out empty, and recordName() then gives the memory position only.
    return QString::fromLatin1(view.record.MemoryName.data()).trimmed();
}

QString recordName(const SatView &view)
{
    const QString name = memoryName(view);
    const QString memory = QStringLiteral("Memory ") + directoryEntryText(view.memoryNumber);
    return name.isEmpty() ? memory : memory + u' ' + name;
}

QString recordName(const TvView &view)
{
    return QStringLiteral("Memory ") + directoryEntryText(view.memoryNumber);
}

QString traceName(const QString &recordName, const QDateTime &downloaded, TextStyle style)
{
    // Without a valid time the name stands alone, rather than followed by "unknown".
    if (!downloaded.isValid())
        return recordName;
    return recordName + QStringLiteral(", ")
        + (style == TextStyle::Window ? windowMinute(downloaded) : timeText(downloaded, style));
}

QString traceName(const SatView &view, TextStyle style)
{
    return traceName(recordName(view), view.downloaded, style);
}

QString traceName(const TvView &view, TextStyle style)
{
    return traceName(recordName(view), view.downloaded, style);
}

QString traceName(const ReferenceTrace &reference, TextStyle style)
{
    return traceName(reference.recordName, reference.downloaded, style);
}

QString documentTitle(Mode mode, const QString &documentTraceName)
{
    return modeWord(mode) + u' ' + documentTraceName;
}

}
