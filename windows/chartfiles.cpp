#include "windows/chartfiles.h"

#include "chart/xyplot.h"
#include "protocol/record.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

namespace chartfiles {

namespace {

QString safe(QString text)
{
    // Letters, digits, '-', '_' and '.' pass; runs of anything else become one '_'.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    text.replace(unsafe, QStringLiteral("_"));
    while (text.startsWith(u'.') || text.startsWith(u'_'))
        text.remove(0, 1);
    while (text.endsWith(u'.') || text.endsWith(u'_'))
        text.chop(1);
    return text;
}

QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(Qt::ISODate) : QStringLiteral("unknown");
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
    QString head;
    head += QStringLiteral("# mode: SAT\n");
    head += QString::asprintf("# memory position: %02d\n", view.memoryNumber);
    head += QStringLiteral("# name: ") + QString::fromLatin1(r.MemoryName.data()) + u'\n';
    head += QStringLiteral("# LNB: ") + (r.Lnb18V != 0 ? QStringLiteral("18V") : QStringLiteral("13V")) + u'\n';
    head += QStringLiteral("# 22 kHz tone: ") + (r.Tone22k != 0 ? QStringLiteral("on") : QStringLiteral("off")) + u'\n';
    head += QStringLiteral("# start: ") + view.readouts.start + u'\n';
    head += QStringLiteral("# stop: ") + view.readouts.stop + u'\n';
    head += QStringLiteral("# span: ") + view.readouts.span + u'\n';
    head += QStringLiteral("# offset: ") + protocol::mhzText(r.FreqOffset) + u'\n';
    head += QStringLiteral("# downloaded: ") + timeText(view.downloaded) + u'\n';
    return head.toUtf8() + rows(r.FreqValues, r.LevelValues);
}

QByteArray csv(const session::TvView &view)
{
    const protocol::TvRecord &r = view.record;
    QString head;
    head += QStringLiteral("# mode: TV\n");
    head += QString::asprintf("# memory position: %02d\n", view.memoryNumber);
    head += QStringLiteral("# attenuation: %1dB\n").arg(int(r.Atten));
    head += QStringLiteral("# span: ") + number(double(r.Span)) + QStringLiteral("MHz\n");
    head += QStringLiteral("# VBW: ") + protocol::vbwText(r.VbwCode).trimmed() + u'\n';
    head += QStringLiteral("# RBW: ") + protocol::rbwText(r.RbwCode).trimmed() + u'\n';
    head += QStringLiteral("# downloaded: ") + timeText(view.downloaded) + u'\n';
    return head.toUtf8() + rows(r.FreqValues, r.LevelValues);
}

QByteArray picture(const Tsp_XYPlot &chart, PictureFormat format, qreal devicePixelRatio)
{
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
    chart.rasterPicture(devicePixelRatio).save(&png, "PNG");
    return png.data();
}

PictureFormat formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("pdf"))
        return PictureFormat::Pdf;
    return PictureFormat::Svg;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

}

QString QtFileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                    const QString &filters)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filters);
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

QtFileDialogs &QtFileDialogs::instance()
{
    static QtFileDialogs dialogs;
    return dialogs;
}
