/*
 * Builds file and folder names from a mode, a memory position, a record's name or a time, and
 * picks a picture format from a path's extension. Both baseName() overloads start with the same
 * prefix; the SAT one adds the record's name once safe() has reduced it.
 */
#include "files/names.h"

#include "protocol/directory.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace files {

namespace {

QString safe(QString text)
{
    // Letters, digits and '-' pass; runs of anything else become one '_'. A dot
    // would pass for the start of an extension.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9-]+"));
    text.replace(unsafe, QStringLiteral("_"));
    // The replacement leaves at most one '_' at either end. A name of nothing but replaced
    // characters ends up empty, and baseName() then drops it together with its dash.
    while (text.startsWith(u'_'))
        text.remove(0, 1);
    while (text.endsWith(u'_'))
        text.chop(1);
    return text;
}

QString prefix(protocol::Mode mode, int position)
{
    return protocol::modeWord(mode) + u'-' + protocol::directoryEntryText(position);
}

}

QString baseName(const protocol::SatView &view)
{
    const QString name = safe(protocol::memoryName(view));
    const QString base = prefix(protocol::Mode::Sat, view.memoryNumber);
    return name.isEmpty() ? base : base + u'-' + name;
}

QString baseName(const protocol::TvView &view)
{
    return prefix(protocol::Mode::Tv, view.memoryNumber);
}

QString archiveFolderName(protocol::Mode mode, const QDateTime &localTime)
{
    return protocol::modeWord(mode) + u'-' + localTime.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

PictureFormat formatOf(const QString &path)
{
    // Only the text after the last dot counts: "a.pdf.PNG" is a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("pdf"))
        return PictureFormat::Pdf;
    if (suffix == QLatin1String("emf"))
        return PictureFormat::Emf;
    return PictureFormat::Svg;
}

}
