/*
 * Turns a record into a suggested file name and CSV text, turns a chart into picture bytes, and
 * runs Qt's file dialogs. The csv() overloads put "# name: value" lines first, then a column
 * header and one row for each point. The naming, CSV and picture functions only return their
 * results; writing them to disk is up to the caller.
 */
#include "windows/chartfiles.h"

#include "chart/xyplot.h"
#include "protocol/record.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <charconv>

namespace chartfiles {

namespace {

// "ASTRA 19.2E" becomes "ASTRA_19_2E" and "*ASTRA*" becomes "ASTRA". A text of symbols alone ends
// up empty, which baseName() allows for.
QString safe(QString text)
{
    // Letters, digits and '-' pass; runs of anything else become one '_'. A dot
    // would pass for the start of an extension.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9-]+"));
    text.replace(unsafe, QStringLiteral("_"));
    while (text.startsWith(u'_'))
        text.remove(0, 1);
    while (text.endsWith(u'_'))
        text.chop(1);
    return text;
}

// A value in a "# " line: a control character from the instrument would break the line.
QString printable(QString text)
{
    // Replaced before trimming, so a control character at either end turns into a space and is cut
    // off too.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.trimmed();
}

// The name "LNB" with the value "13V" gives the line "# LNB: 13V".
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
    // 0.1f gives "0.1", where its double would give 0.10000000149011612. to_chars() writes no
    // terminating zero, so the length is passed on.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, end - text);
}

// A local time by itself would print without its offset; converted, half past two at UTC+2 ends in
// "14:30:00+02:00".
QString timeText(const QDateTime &t)
{
    // With the offset from UTC, so that the time means the same everywhere.
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QStringLiteral("unknown");
}

QByteArray rows(const std::array<double, protocol::TraceSize> &freqs,
                const std::array<double, protocol::TraceSize> &levels)
{
    QString text = QStringLiteral("frequency_mhz,level_dbuv\n");
    for (int i = 0; i < protocol::PointCount; ++i)
        text += number(freqs[size_t(i)]) + u',' + number(levels[size_t(i)]) + u'\n';
    return text.toUtf8();
}

}

// Position 5 named "ASTRA 1" gives "SAT-05-ASTRA_1"; when nothing of the name is left, the result
// is "SAT-05" without a trailing dash.
QString baseName(const session::SatView &view)
{
    const QString name = safe(QString::fromLatin1(view.record.MemoryName.data()).trimmed());
    QString base = QString::asprintf("SAT-%02d", view.memoryNumber);
    if (!name.isEmpty())
        base += u'-' + name;
    return base;
}

QString baseName(const session::TvView &view)
{
    return QString::asprintf("TV-%02d", view.memoryNumber);
}

QByteArray csv(const session::SatView &view)
{
    const protocol::SatRecord &r = view.record;
    // The name passes through printable() but not safe(), so its spaces and punctuation stay as
    // they are, unlike in the file name.
    const QString head = setting("mode", QStringLiteral("SAT"))
            + setting("memory position", QString::asprintf("%02d", view.memoryNumber))
            + setting("name", QString::fromLatin1(r.MemoryName.data()))
            + setting("LNB", r.Lnb18V != 0 ? QStringLiteral("18V") : QStringLiteral("13V"))
            + setting("22 kHz tone", r.Tone22k != 0 ? QStringLiteral("on") : QStringLiteral("off"))
            + setting("start", view.readouts.start)
            + setting("stop", view.readouts.stop)
            + setting("span", view.readouts.span)
            + setting("offset", protocol::mhzText(r.FreqOffset))
            + setting("downloaded", timeText(view.downloaded));
    return head.toUtf8() + rows(r.FreqValues, r.LevelValues);
}

QByteArray csv(const session::TvView &view)
{
    const protocol::TvRecord &r = view.record;
    const QString head = setting("mode", QStringLiteral("TV"))
            + setting("memory position", QString::asprintf("%02d", view.memoryNumber))
            + setting("attenuation", QString::number(r.Atten) + QStringLiteral("dB"))
            + setting("span", number(r.Span) + QStringLiteral("MHz"))
            + setting("VBW", protocol::vbwText(r.VbwCode))
            + setting("RBW", protocol::rbwText(r.RbwCode))
            + setting("downloaded", timeText(view.downloaded));
    return head.toUtf8() + rows(r.FreqValues, r.LevelValues);
}

// An empty result means that the chart has no area. The pixel ratio matters only for PNG, the one
// raster format here. A format without a case of its own would reach the PNG code after the
// switch.
QByteArray picture(const Tsp_XYPlot &chart, PictureFormat format, qreal devicePixelRatio)
{
    if (chart.size().isEmpty())
        return {};
    switch (format) {
    case PictureFormat::Svg:
        return chart.svgPicture();
    case PictureFormat::Pdf:
        return chart.pdfPicture();
    case PictureFormat::Png:
        break;
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // The buffer has no file name to tell the format from, so it is named here.
    chart.rasterPicture(devicePixelRatio).save(&png, "PNG");
    return png.data();
}

// Only the last suffix counts, in either case: "a.b.PDF" is a PDF. An unknown or absent suffix
// gives SVG.
PictureFormat formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("pdf"))
        return PictureFormat::Pdf;
    return PictureFormat::Svg;
}

}

QString QtFileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                    const QString &filters)
{
    // "SVG picture (*.svg)" gives "svg".
    const auto suffixOf = [](const QString &filter) {
        // Takes the first pattern of a filter; "All files (*)" has none and gives an empty suffix.
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        return pattern.match(filter).captured(1);
    };
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    const QFileInfo suggested(suggestedPath);
    // Preselects the filter that fits the suggested name, so "SAT-05.png" opens on the PNG filter.
    for (const QString &filter : dialog.nameFilters()) {
        if (suffixOf(filter).compare(suggested.suffix(), Qt::CaseInsensitive) == 0)
            dialog.selectNameFilter(filter);
    }
    // Read after the filter was selected, so a name typed without an extension gets the one on
    // show. The connection below keeps it in step when the user picks another filter.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    // A suggestion without a folder resolves to the current working folder.
    dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, the same result as cancelling.
    return dialog.selectedFiles().value(0);
}

QString QtFileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filters)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filters);
}

QString QtFileDialogs::existingFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

// Made at the first call and then shared: chart menus that are given no other dialogs use this one
// object.
QtFileDialogs &QtFileDialogs::instance()
{
    static QtFileDialogs dialogs;
    return dialogs;
}
