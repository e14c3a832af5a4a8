/*
 * Composes a record's picture, the chart with a strip of text under it, and encodes it as SVG,
 * PDF, EMF or PNG. The strip functions turn a record into rows of fields, and placeFields() breaks
 * the rows into lines for a given width. Measuring and painting both go through placeFields(), so
 * the height reserved is the height drawn. paintRecordPicture() fits chart and strip into a
 * rectangle, and chartPicture() passes it as a callback to the writer of each format.
 */
#include "render/pictures.h"

#include "chart/picture.h"
#include "chart/xyplot.h"
#include "files/recorddata.h"
#include "protocol/readingtext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace render {

namespace {
// The strip's room around its text, between its fields and between its lines.
constexpr int kStripPadding = 6;
constexpr int kFieldGap = 18;
constexpr int kLineGap = 2;

using protocol::TextStyle;

QString wholeMhz(qint64 value)
{
    return protocol::wholeMhzText(value, TextStyle::Document);
}

QString mhz(double value)
{
    return protocol::mhzText(value, TextStyle::Document);
}

// The same name as in the chart's legend, but in the document style, where the legend uses the
// window style.
QString referenceField(const protocol::ReferenceTrace &reference)
{
    return QStringLiteral("Reference: ") + protocol::traceName(reference, TextStyle::Document);
}

// "Limits: minimum 45.0 dBµV", "Verdict at marker: Pass".
QStringList judgementRow(const protocol::Judgement &judgement)
{
    return {QStringLiteral("Limits: ") + protocol::limitsText(judgement.limits),
            QStringLiteral("Verdict at ") + judgement.readAt + QStringLiteral(": ") + protocol::verdictText(judgement)};
}

// The axes are named because the two modes swap them: a SAT chart has its levels along the bottom,
// a TV chart up the left side.
QStringList unitsRow(protocol::Mode mode)
{
    return {mode == protocol::Mode::Sat
                ? QStringLiteral("Frequency in MHz (left axis), level in dB\u00b5V (bottom axis)")
                : QStringLiteral("Frequency in MHz (bottom axis), level in dB\u00b5V (left axis)")};
}

// This program, with its version once the application has one.
QString creator()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("Quorvan Color") : QStringLiteral("Quorvan Color ") + version;
}

// The strip's text is the chart's own face, upright and of normal weight.
QFont stripFont(const chart::Tsp_XYPlot &chart)
{
    // Bold has to be cleared because the SAT chart's own font is bold. The change is made on a
    // copy, so the chart keeps its font.
    QFont font = chart.font();
    font.setBold(false);
    font.setItalic(false);
    return font;
}

// The baseline is relative to the strip's top left corner; paintStrip() adds the position of its
// rectangle.
struct PlacedField
{
    QPoint baseline;
    QString text;
};

// Each row starts a line; a field that does not fit beside the ones before it starts
// another, and one too wide for a line of its own is cut short.
QList<PlacedField> placeFields(const ReadoutStrip &strip, int width, const QFont &font, int *height)
{
    const QFontMetrics fm(font);
    // The padding is taken off both sides, so a width of 617 leaves 605. The lower bound of 1
    // keeps the room positive on a very narrow chart.
    const int room = std::max(width - 2 * kStripPadding, 1);
    const int lineHeight = fm.height() + kLineGap;
    QList<PlacedField> placed;
    // The height follows from this count. With a line height of 16, gap included, three lines take
    // 12 + 48 - 2 = 58 pixels, as no gap follows the last one. A strip without rows has height 0
    // and is not painted.
    int lines = 0;
    for (const QStringList &row : strip.rows) {
        int x = 0;
        ++lines;
        for (const QString &field : row) {
            const QString text
                = fm.horizontalAdvance(field) > room ? fm.elidedText(field, Qt::ElideRight, room) : field;
            const int advance = fm.horizontalAdvance(text);
            // The first field of a line is not moved, which would only leave an empty line above
            // it. With 605 of room and fields of 300, 200 and 150, the second starts at 318 and
            // ends at 518; the third would start at 536 and end at 686, so it opens a new line.
            if (x > 0 && x + advance > room) {
                x = 0;
                ++lines;
            }
            // Text is drawn from its baseline, hence the ascent added to the top of the line.
            placed.append({QPoint(kStripPadding + x, kStripPadding + (lines - 1) * lineHeight + fm.ascent()), text});
            x += advance + kFieldGap;
        }
    }
    *height = lines == 0 ? 0 : 2 * kStripPadding + lines * lineHeight - kLineGap;
    return placed;
}

// Measured at the chart's width and in the strip's font. paintStrip() must be given a rectangle of
// that same width, or its lines would break differently and miss the reserved height.
int stripHeight(const chart::Tsp_XYPlot &chart, const ReadoutStrip &strip)
{
    int height = 0;
    placeFields(strip, chart.width(), stripFont(chart), &height);
    return height;
}

// The strip continues the chart's frame: its sides and its bottom in the frame's
// width, its top the chart's bottom edge.
void paintStrip(QPainter &p, const QRect &rect, const chart::Tsp_XYPlot &chart, const ReadoutStrip &strip)
{
    p.save();
    p.fillRect(rect, chart.Color());
    // SAT charts have the bold border and get 2 pixels, TV charts the black one and get 1; other
    // borders leave the strip unframed.
    const int frame = chart.borderStyle() == chart::Tsp_XYPlot::bs_BoldRect ? 2
        : chart.borderStyle() == chart::Tsp_XYPlot::bs_BlackRect            ? 1
                                                                            : 0;
    if (frame > 0) {
        p.fillRect(QRect(rect.left(), rect.top(), frame, rect.height()), Qt::black);
        // QRect's right() is the last column inside, hence the + 1: in a strip 617 wide starting
        // at 0, a frame of 2 starts at 615 and fills columns 615 and 616.
        p.fillRect(QRect(rect.right() - frame + 1, rect.top(), frame, rect.height()), Qt::black);
        p.fillRect(QRect(rect.left(), rect.bottom() - frame + 1, rect.width(), frame), Qt::black);
    }
    const QFont font = stripFont(chart);
    p.setFont(font);
    p.setPen(Qt::black);
    int height = 0;
    for (const PlacedField &field : placeFields(strip, rect.width(), font, &height))
        p.drawText(field.baseline + rect.topLeft(), field.text);
    p.restore();
}
}

ReadoutStrip satReadoutStrip(const protocol::SatView &view, std::optional<protocol::MarkerReading> marker,
                             const protocol::ReferenceTrace *reference,
                             const std::optional<protocol::Judgement> &judgement)
{
    const protocol::SatRecord &r = view.record;
    ReadoutStrip strip;
    const QString name = protocol::traceName(view, TextStyle::Document);
    strip.title = protocol::documentTitle(protocol::Mode::Sat, name);
    strip.rows.append(
        {protocol::modeWord(protocol::Mode::Sat), name,
         QStringLiteral("LNB: ") + protocol::quantityText(protocol::lnbSupply(r)),
         QStringLiteral("22 kHz tone: ") + (r.Tone22k != 0 ? QStringLiteral("on") : QStringLiteral("off"))});
    strip.rows.append({QStringLiteral("Start: ") + wholeMhz(view.readouts.start),
                       QStringLiteral("Stop: ") + wholeMhz(view.readouts.stop),
                       QStringLiteral("Span: ") + wholeMhz(view.readouts.span)});
    // Without a marker this row is left out, and so is the difference below. A marker that stands
    // on no level shows its frequency alone.
    if (marker) {
        // The frequency as the window's readout writes it: truncated to whole MHz.
        QString field = QStringLiteral("Marker: ") + wholeMhz(qint64(marker->frequency));
        if (marker->level)
            field += QStringLiteral(", ") + protocol::levelText(*marker->level, TextStyle::Document);
        strip.rows.append({field});
    }
    if (reference) {
        QStringList row{referenceField(*reference)};
        // The difference needs a level to subtract from. The occurrence passed on belongs to the
        // point under the marker, or is 0 when the marker stands on none.
        if (marker && marker->level) {
            // In words rather than the window's "Δ": a face without a Greek capital would
            // draw the letter in another face, and split the text in an SVG.
            row << QStringLiteral("Difference at marker: ")
                    + protocol::differenceText(
                        *marker->level,
                        reference->levelAt(marker->frequency,
                                           marker->point ? protocol::occurrence(r.FreqValues, *marker->point) : 0),
                        TextStyle::Document);
        }
        strip.rows.append(row);
    }
    if (judgement)
        strip.rows.append(judgementRow(*judgement));
    strip.rows.append(unitsRow(protocol::Mode::Sat));
    return strip;
}

ReadoutStrip tvReadoutStrip(const protocol::TvView &view, const protocol::ReferenceTrace *reference,
                            const std::optional<protocol::Judgement> &judgement)
{
    const protocol::TvRecord &r = view.record;
    ReadoutStrip strip;
    const QString name = protocol::traceName(view, TextStyle::Document);
    strip.title = protocol::documentTitle(protocol::Mode::Tv, name);
    strip.rows.append({protocol::modeWord(protocol::Mode::Tv), name});
    strip.rows.append({QStringLiteral("Attenuation: %1 dB").arg(r.Atten),
                       QStringLiteral("Span: ") + protocol::quantityText(protocol::tvSpan(r)),
                       QStringLiteral("VBW: ") + protocol::bandwidthText(protocol::videoBandwidth(r.VbwCode)),
                       QStringLiteral("RBW: ") + protocol::bandwidthText(protocol::resolutionBandwidth(r.RbwCode))});
    // Start and stop are read from the first and last points of the trace, where the SAT strip
    // uses the view's readouts.
    strip.rows.append({QStringLiteral("Start: ") + mhz(r.FreqValues[0]),
                       QStringLiteral("Stop: ") + mhz(r.FreqValues[protocol::PointCount - 1])});
    if (reference)
        strip.rows.append({referenceField(*reference)});
    if (judgement)
        strip.rows.append(judgementRow(*judgement));
    strip.rows.append(unitsRow(protocol::Mode::Tv));
    return strip;
}

ReadoutStrip overlayReadoutStrip(protocol::Mode mode, qsizetype traceCount)
{
    const QString name = files::overlayName(traceCount);
    // The rows come first and the title second, in the order of the struct's fields.
    return {{{protocol::modeWord(mode), name}, unitsRow(mode)}, protocol::documentTitle(mode, name)};
}

// The strip adds height only; the picture is as wide as the chart.
QSize recordPictureSize(const chart::Tsp_XYPlot &chart, const ReadoutStrip &strip)
{
    return chart.size() + QSize(0, stripHeight(chart, strip));
}

void paintRecordPicture(QPainter &painter, const QRect &rect, const chart::Tsp_XYPlot &chart, const ReadoutStrip &strip)
{
    // Returning on an empty size also keeps the scaling below from dividing by zero.
    const QSize size = recordPictureSize(chart, strip);
    if (size.isEmpty() || rect.isEmpty())
        return;
    painter.save();
    // At its own size the picture is drawn untransformed, as the screen draws the chart.
    if (rect != QRect(QPoint(), size)) {
        // Translating first keeps the offset unscaled: a 600 by 400 picture drawn into 300 by 200
        // at (50, 20) is halved but still starts at (50, 20). The two directions are scaled
        // separately, so a rectangle of other proportions stretches the picture.
        painter.translate(rect.topLeft());
        painter.scale(qreal(rect.width()) / size.width(), qreal(rect.height()) / size.height());
    }
    chart.paint(painter, chart.rect());
    if (size.height() > chart.height())
        paintStrip(painter, QRect(0, chart.height(), size.width(), size.height() - chart.height()), chart, strip);
    painter.restore();
}

QByteArray chartPicture(const chart::Tsp_XYPlot &chart, files::PictureFormat format, qreal devicePixelRatio,
                        const ReadoutStrip &strip)
{
    // A chart without a size gives empty data in every format, before any strip is measured.
    if (chart.size().isEmpty())
        return {};
    const QSize size = recordPictureSize(chart, strip);
    // Captures by reference, so it must not be kept beyond this call.
    const chart::PaintPicture draw = [&](QPainter &p, const QRect &rect) { paintRecordPicture(p, rect, chart, strip); };
    const chart::PictureInfo info{strip.title, creator()};
    // PNG alone leaves the switch, to be encoded through a memory buffer; the other formats return
    // their bytes directly. EMF is written without the title and creator.
    switch (format) {
    case files::PictureFormat::Svg:
        return chart::svgPicture(size, chart.logicalDpiX(), chart.font(), draw, info);
    case files::PictureFormat::Pdf:
        return chart::pdfPicture(size, chart.logicalDpiX(), draw, info);
    case files::PictureFormat::Emf:
        return chart::emfPicture(size, chart.logicalDpiX(), chart.logicalDpiY(), draw);
    case files::PictureFormat::Png:
        break;
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    chart::rasterPicture(size, devicePixelRatio, draw).save(&png, "PNG");
    return png.data();
}

}
