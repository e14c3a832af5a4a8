/*
 * Builds the PDF report of an opened archive: a first page with details, facts and summary table,
 * then a page per position with its chart and readings. ReportJob queues a step per page, and each
 * draws through Pages, whose writer and painter stay open between steps and fill a buffer in
 * memory. Ending the painter completes the PDF, and only after that is the buffer written to the
 * file. The table and the position pages take their readings from the same text functions, so they
 * agree. Lengths on the page are device units, measured from the corner inside the margins.
 */
#include "render/archivereport.h"

#include "chart/xyplot.h"
#include "files/recorddata.h"
#include "files/reference.h"
#include "files/safewrite.h"
#include "protocol/directory.h"
#include "protocol/readingtext.h"
#include "protocol/record.h"
#include "render/charts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace render {

namespace {

constexpr protocol::TextStyle Document = protocol::TextStyle::Document;

// Ten device units to a point.
constexpr int Dpi = 720;
constexpr double MarginMm = 20;
constexpr double BodyPoints = 10;
// The largest size the summary table's font takes; table() only goes down from here.
constexpr double TablePoints = 9;

double points(double value)
{
    // 10 points are 10 * 720 / 72 = 100 units.
    return value * Dpi / 72.0;
}

QFont reportFont(double size, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans")});
    // Guides the choice of a font when none of the named families is installed.
    font.setStyleHint(QFont::SansSerif);
    // Ligatures would turn "off" into a character that a search for "off" does not find.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

// The report's paper and margins; the area drawn in, less the footer's.
QRectF setUpWriter(QPdfWriter &writer, const QPageSize &pageSize, const QString &title)
{
    writer.setResolution(Dpi);
    writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(reportCreator());
    // The painter's origin is already the corner inside the margins, so only the size of the paint
    // rectangle is taken, not its position.
    QRectF area(QPointF(), writer.pageLayout().paintRectPixels(Dpi).size());
    // Keeps a strip of 20 points, 200 units, free at the bottom. footer() draws below
    // area.bottom(), everything else has to stay above it.
    area.setBottom(area.bottom() - points(2 * BodyPoints));
    return area;
}

// A picture as wide as the page, or as high as a little more than half of it.
QRectF pictureBox(const QRectF &area, double top, QSize chart)
{
    // The height follows from the full width at the chart's own proportions. An empty size would
    // divide by zero and gives a box of no height instead, which paintPicture() skips.
    const double height = chart.isEmpty() ? 0 : area.width() * chart.height() / chart.width();
    return QRectF(0, top, area.width(), std::min(height, area.height() * 0.55));
}

// The text, or as much of it as fits with "…" in the middle. A column is as
// wide as its widest text, give or take a rounding, which must not elide it.
QString fitted(const QFontMetricsF &metrics, const QString &text, double width,
               Qt::TextElideMode mode = Qt::ElideMiddle)
{
    constexpr double rounding = 0.5;
    return metrics.horizontalAdvance(text) <= width + rounding ? text : metrics.elidedText(text, mode, width);
}

// The most lines the notes take on the first page, so that the table keeps its room.
constexpr int NoteLines = 6;
// More of the notes than that many lines can ever show, so that a huge text costs no time to lay out.
constexpr qsizetype NoteCharacters = 4000;

// The two Unicode separators are not in the control character category, so oneLine() needs this
// test besides its category check.
bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The user's text as one line: every line break, tab or other control
// character a space, so that none reaches the page as a glyph of its own.
QString oneLine(QString text)
{
    // Replaced as a pair first, or a Windows line end would become two spaces.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || breaksLine(c))
            c = u' ';
    }
    return text.trimmed();
}

// The notes as their lines, each made one line as above.
QStringList noteLines(const QString &notes)
{
    QStringList lines;
    QString text = notes.left(NoteCharacters);
    // Makes a Windows line end a single break; as two it would add an empty line after every line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    qsizetype start = 0;
    // Runs one past the last character, so that the text after the last break is taken as a line
    // too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || breaksLine(text[i])) {
            lines << oneLine(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Only empty lines at the ends go; those between paragraphs stay. Notes of nothing but white
    // space give an empty list, and firstPage() then draws no notes.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    // Text beyond the limit was dropped above, which the layout in notes() cannot know, so the
    // mark is set here.
    if (notes.size() > NoteCharacters && !lines.isEmpty())
        lines.last() += QChar(0x2026);
    return lines;
}

QString folderName(const QString &folder)
{
    // The last part of the path. The folder must come without a trailing slash, after which
    // fileName() finds nothing.
    return QFileInfo(folder).fileName();
}

// The record's settings as its CSV names them, so that the report and the CSV never disagree.
QList<std::pair<QString, QString>> reportSettings(const files::RecordData &data)
{
    QList<std::pair<QString, QString>> settings;
    for (const files::RecordSetting &setting : data.settings) {
        QString name = setting.label;
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        settings.append({name, setting.text()});
    }
    return settings;
}

}

QString readingFrequencyText(const files::ArchivedPosition &position, protocol::TextStyle style)
{
    // The same point that readingLevelText() and deltaText() read, so that the frequency, the
    // level and the difference shown together belong together.
    const files::ReadingPoint point = files::readingPoint(position);
    // A SAT frequency in whole MHz, as the window's marker readout writes it.
    if (position.mode() == protocol::Mode::Sat)
        return protocol::wholeMhzText(qint64(point.frequency), style);
    return protocol::mhzText(point.frequency, style);
}

QString readingLevelText(const files::ArchivedPosition &position, protocol::TextStyle style)
{
    return protocol::levelText(files::readingPoint(position).level, style);
}

// The level at the position's reading point against the reference's level at the same frequency.
// The point's occurrence goes along, so that where a frequency is repeated the second point is
// compared with the second, not with the first. A missing reference is told in words, which keeps
// it apart from a reference that has no level at this frequency.
QString deltaText(const files::ArchivedPosition &position, const std::optional<protocol::ReferenceTrace> &reference,
                  protocol::TextStyle style)
{
    if (!reference)
        return QStringLiteral("not in the compared archive");
    const files::ReadingPoint point = files::readingPoint(position);
    return protocol::differenceText(point.level, reference->levelAt(point.frequency, point.occurrence), style);
}

QString readingPointWord(protocol::Mode mode)
{
    return mode == protocol::Mode::Sat ? QStringLiteral("Nearest point") : QStringLiteral("Peak");
}

// Empty for a position without a marker. A marker that stands on no point has no level, and then
// the frequency stands alone.
QString markerText(const files::ArchivedPosition &position, protocol::TextStyle style)
{
    if (!position.marker)
        return {};
    QString text = protocol::wholeMhzText(qint64(position.marker->frequency), style);
    if (position.marker->level)
        text += QStringLiteral(", ") + protocol::levelText(*position.marker->level, style);
    return text;
}

// The headings for the cells of readingCells(), in the same order. A column added to one must be
// added to the other, or the table's cells move under the wrong headings.
QStringList readingColumns(protocol::Mode mode)
{
    QStringList columns{readingPointWord(mode), QStringLiteral("Level")};
    if (mode == protocol::Mode::Sat)
        columns.prepend(QStringLiteral("Marker"));
    return columns;
}

QStringList readingCells(const files::ArchivedPosition &position, protocol::TextStyle style)
{
    QStringList cells{readingFrequencyText(position, style), readingLevelText(position, style)};
    if (position.mode() == protocol::Mode::Sat)
        cells.prepend(markerText(position, style));
    return cells;
}

// One verdict per position, in the archive's order, since summaryTable() matches them by index.
// Without limits the list is empty, and the table then has no verdict column.
QList<std::optional<QString>> verdictsOf(const files::OpenedArchive &archive,
                                         const std::optional<protocol::Limits> &limits)
{
    QList<std::optional<QString>> verdicts;
    if (!limits)
        return verdicts;
    for (const files::ArchivedPosition &p : archive.positions)
        verdicts << protocol::verdictText(*files::judgement(p, limits));
    return verdicts;
}

QStringList readingRules(protocol::Mode mode)
{
    if (mode != protocol::Mode::Sat)
        return {};
    return {QStringLiteral("Marker: where the SAT window puts it when it reads the positions in turn."),
            QStringLiteral(
                "Nearest point: the measured point nearest the record's marker; Level and \u0394 are read there.")};
}

// Puts the table together as plain text, with no regard to fonts or widths. The header and each
// row are extended under the same conditions, so they have the same number of cells; ReportJob's
// table() indexes the rows by the header's columns and relies on it. This also needs every
// position to be of the archive's mode, because the header goes by the archive and the cells by
// the position.
SummaryTable summaryTable(const ReportContent &content)
{
    const files::OpenedArchive &a = content.archive;
    const bool sat = a.mode == protocol::Mode::Sat;
    // One verdict is enough for the column to appear; positions without one get an empty cell.
    const bool judged = std::any_of(content.verdicts.begin(), content.verdicts.end(),
                                    [](const std::optional<QString> &verdict) { return verdict.has_value(); });
    SummaryTable table;
    table.header = QStringList{QStringLiteral("Position"), sat ? QStringLiteral("Name") : QStringLiteral("Caption")}
        + readingColumns(a.mode);
    if (content.comparison)
        table.header << QStringLiteral("\u0394");
    if (judged)
        table.header << QStringLiteral("Verdict");
    for (qsizetype i = 0; i < a.positions.size(); ++i) {
        const files::ArchivedPosition &p = a.positions[i];
        QStringList row
            = QStringList{protocol::directoryEntryText(p.position()), p.name().trimmed()} + readingCells(p, Document);
        // References are matched to positions by index, as the verdicts are. value() gives no
        // reference for an index that is not there, and the cell then says so in words.
        if (content.comparison)
            row << deltaText(p, content.comparison->references.value(i), Document);
        if (judged)
            row << content.verdicts.value(i).value_or(QString());
        table.rows << row;
    }
    return table;
}

QPageSize reportPageSize(const QLocale &locale)
{
    // Letter only for the US system. Other locales, the UK's own imperial one among them, get A4.
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

// Draws the chart as large as fits in the box, centred and undistorted. The chart is laid out at
// its own size in pixels and scaled by the painter, so that its text and lines grow along with it.
void paintPicture(QPainter &painter, const RecordPicture &picture, const QRectF &box)
{
    const QSize size = recordPictureSize(*picture.chart, picture.strip);
    if (size.isEmpty() || box.isEmpty())
        return;
    // One factor for both directions, the smaller one: a chart of 800 x 400 in a box of 4000 x
    // 1000 gets min(5, 2.5) = 2.5, is drawn 2000 x 1000 and leaves 1000 free on each side.
    const double scale = std::min(box.width() / size.width(), box.height() / size.height());
    QRectF target(QPointF(), QSizeF(size) * scale);
    target.moveCenter(box.center());
    // The painter goes on to draw text in page units, so the shift and the scale must not outlast
    // the picture.
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    paintRecordPicture(painter, QRect(QPoint(), size), *picture.chart, picture.strip);
    painter.restore();
}

QString reportCreator()
{
    return QStringLiteral("Quorvan Color V2.2");
}

QByteArray singleChartPdf(const RecordPicture &picture, const QPageSize &pageSize, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and then the writer. The PDF is complete only
        // after that, so the buffer is read outside it.
        QPdfWriter writer(&buffer);
        const QRectF area = setUpWriter(writer, pageSize, title);
        QPainter painter(&writer);
        paintPicture(painter, picture, pictureBox(area, 0, recordPictureSize(*picture.chart, picture.strip)));
    }
    return buffer.data();
}

// The writer and its painter, drawing one page at a time.
class ReportJob::Pages
{
public:
    // Resolution, paper and margins are set before the painter begins, because beginning opens the
    // first page with them. The job's content and page size must already be in place, as the title
    // is made from them here.
    Pages(const ReportJob &job, QIODevice *device)
        : m_job(job)
        , m_writer(device)
    {
        m_area = setUpWriter(m_writer, job.m_pageSize, job.title());
        m_painter.begin(&m_writer);
    }

    // Pages must be drawn in ascending order from 0. The writer starts out with one page open, so
    // a new one is asked for only from the second on. Page 0 is the summary and page n shows
    // position n - 1.
    void draw(int page)
    {
        if (page > 0)
            m_writer.newPage();
        if (page == 0)
            firstPage();
        else
            positionPage(int(page - 1));
        footer(page);
    }

    // May be called more than once: the step after the last page calls it, and so does result().
    void end()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    const files::OpenedArchive &archive() const { return m_job.m_content.archive; }
    const files::ArchiveComparison *comparison() const { return m_job.m_content.comparison; }
    std::optional<protocol::ReferenceTrace> reference(int index) const
    {
        return comparison() ? comparison()->references.value(index) : std::nullopt;
    }

    // Of the painter's font on the page, in fractions of a unit.
    QFontMetricsF fontMetrics() const { return QFontMetricsF(m_painter.font(), &m_writer); }

    // One line of text from the left edge, cut to the page's width; the height it took.
    double line(const QString &text, double y, const QFont &font, double left = 0,
                Qt::TextElideMode mode = Qt::ElideMiddle)
    {
        // Set before measuring, since fontMetrics() reads the painter's current font.
        m_painter.setFont(font);
        const QFontMetricsF metrics = fontMetrics();
        // y is the top of the line, while drawText() wants the baseline, which lies one ascent
        // lower.
        m_painter.drawText(QPointF(left, y + metrics.ascent()), fitted(metrics, text, m_area.width() - left, mode));
        return metrics.lineSpacing();
    }

    using Pairs = QList<std::pair<QString, QString>>;

    // Where the values of these pairs start, right of their widest name.
    double valueLeft(const Pairs &rows)
    {
        m_painter.setFont(reportFont(BodyPoints));
        double keyWidth = 0;
        for (const auto &[name, value] : rows)
            keyWidth = std::max(keyWidth, fontMetrics().horizontalAdvance(name + QStringLiteral(":")));
        // A gap of 10 points, 100 units, between the widest name and the values.
        return keyWidth + points(BodyPoints);
    }

    // Name and value pairs in two columns, the values from `left`; the height they took.
    double pairs(const Pairs &rows, double y, std::optional<double> left = std::nullopt,
                 Qt::TextElideMode mode = Qt::ElideMiddle)
    {
        const QFont font = reportFont(BodyPoints);
        const double valuesAt = left ? *left : valueLeft(rows);
        const double top = y;
        for (const auto &[name, value] : rows) {
            // The height of the name is not added: the value goes on the same line in the same
            // font, and only its height moves y on.
            line(name + QStringLiteral(":"), y, font);
            y += line(value, y, font, valuesAt, mode);
        }
        return y - top;
    }

    // The notes from `left`, wrapped, in at most a few lines, the last cut with "…" where more is left.
    double notes(const QStringList &paragraphs, double y, double left)
    {
        const QFont font = reportFont(BodyPoints);
        m_painter.setFont(font);
        const QFontMetricsF metrics = fontMetrics();
        const double width = m_area.width() - left;
        QStringList lines;
        bool more = false;
        for (const QString &paragraph : paragraphs) {
            // The lines are used up and at least one paragraph is left, so the last line needs its
            // mark.
            if (lines.size() == NoteLines) {
                more = true;
                break;
            }
            QTextLayout layout(paragraph, font, &m_writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine text = layout.createLine(); text.isValid(); text = layout.createLine()) {
                // The width must be set before the next createLine(), because it decides where
                // this line ends and the next begins.
                text.setLineWidth(width);
                // Five lines are taken and this is the sixth. It gets the whole rest of the
                // paragraph instead of the wrapped part, so that the cut falls at the page's edge
                // and not at the last word that fits.
                if (lines.size() == NoteLines - 1) {
                    // The rest of the paragraph on the last line, as much of it as fits.
                    const QString rest = paragraph.mid(text.textStart());
                    lines << rest;
                    // Text is left over if the layout has another line or if the rest is wider
                    // than the column.
                    more = more || layout.createLine().isValid() || metrics.horizontalAdvance(rest) > width;
                    break;
                }
                lines << paragraph.mid(text.textStart(), text.textLength()).trimmed();
            }
            layout.endLayout();
        }
        // The mark is added even where the line itself would fit, since what is missing may be a
        // later paragraph. Eliding again keeps the line with its mark within the width.
        if (more && !lines.isEmpty())
            lines.last() = metrics.elidedText(lines.last().trimmed() + QChar(0x2026), Qt::ElideRight, width);
        // The returned height is ignored on purpose: the first line of the notes stands beside the
        // name, at the same y.
        line(QStringLiteral("Notes:"), y, font);
        for (const QString &text : std::as_const(lines)) {
            m_painter.drawText(QPointF(left, y + metrics.ascent()), text);
            y += metrics.lineSpacing();
        }
        return lines.size() * metrics.lineSpacing();
    }

    void firstPage()
    {
        const files::OpenedArchive &a = archive();
        const ReportDetails &given = m_job.m_content.details;
        double y = 0;
        y += line(m_job.title(), y, reportFont(18, true)) * 1.4;
        Pairs details;
        for (const auto &[name, text] :
             {std::pair{QStringLiteral("Customer"), given.customer}, std::pair{QStringLiteral("Site"), given.site},
              std::pair{QStringLiteral("Technician"), given.technician}}) {
            // A detail that is empty, or nothing but white space, gets no line at all.
            if (const QString shown = oneLine(text); !shown.isEmpty())
                details.append({name, shown});
        }
        const QStringList noted = noteLines(given.notes);
        const auto [first, last] = a.downloadSpan();
        Pairs facts{{QStringLiteral("Mode"), protocol::modeWord(a.mode)},
                    {QStringLiteral("Folder"), QDir::toNativeSeparators(a.folder)},
                    {QStringLiteral("Downloaded"), protocol::downloadSpanText(first, last, Document)},
                    {QStringLiteral("Positions"), QString::number(a.positions.size())}};
        if (comparison())
            facts.append({QStringLiteral("Compared with"), QDir::toNativeSeparators(comparison()->folder)});
        if (m_job.m_content.limits)
            facts.append({QStringLiteral("Limits"), protocol::limitsText(*m_job.m_content.limits)});
        // The details and the archive's facts share one column of values.
        const double left = valueLeft(details + facts + Pairs{{QStringLiteral("Notes"), QString()}});
        // A name that does not fit keeps its beginning.
        y += pairs(details, y, left, Qt::ElideRight);
        if (!noted.isEmpty())
            y += notes(noted, y, left);
        // Half a line, 50 units, sets the user's details apart from the archive's facts, and only
        // where there are details.
        if (!details.isEmpty() || !noted.isEmpty())
            y += points(BodyPoints) / 2;
        y += pairs(facts, y, left);
        y += points(BodyPoints);
        // Takes no height for a TV archive, which has no rules.
        y += rules(archive().mode, y);
        // The table comes last because it fits itself into whatever height is left above the
        // footer.
        table(y);
    }

    void table(double top)
    {
        // The size is found in three steps: measure every column at the largest size, scale down
        // to the tighter of height and width for one block and for two, then measure again and
        // correct. Only after that is anything drawn.
        const SummaryTable summary = summaryTable(m_job.m_content);
        const QStringList &header = summary.header;
        const QList<QStringList> &rows = summary.rows;

        // Every position on this one page, every text whole: the font gets
        // smaller as the rows get more or the captions longer.
        constexpr double rowFactor = 1.35;
        // The width of each column at a font size: its widest cell or its bold heading, plus one
        // font size as a gap to the next column.
        const auto columnWidths = [&](double size) {
            const QFontMetricsF regular(reportFont(size), &m_writer);
            const QFontMetricsF bold(reportFont(size, true), &m_writer);
            QList<double> widths;
            for (qsizetype c = 0; c < header.size(); ++c) {
                double w = bold.horizontalAdvance(header[c]);
                for (const QStringList &row : std::as_const(rows))
                    w = std::max(w, regular.horizontalAdvance(row[c]));
                widths << w + points(size);
            }
            return widths;
        };
        const QList<double> widest = columnWidths(TablePoints);
        const double needed = std::accumulate(widest.begin(), widest.end(), 0.0);
        const double room = m_area.bottom() - top;
        const double gutter = points(2 * TablePoints);
        // Many short rows read better side by side in two blocks, with a larger font.
        struct Layout
        {
            double size;
            double blockWidth;
            qsizetype perBlock;
        };
        // The font size, block width and rows per block if the table is split into this many
        // blocks.
        const auto layout = [&](int blocks) {
            const double width = (m_area.width() - gutter * (blocks - 1)) / blocks;
            // Rounded up, so that no row is left over: 25 rows in two blocks make 13 and 12.
            const qsizetype perBlock = (rows.size() + blocks - 1) / blocks;
            // The smallest of three limits: the usual size, the size at which the rows and one
            // heading fill the height, and the size at which the columns fill the width. With 5400
            // units of height, 79 rows in one block allow 5400 / 13.5 / 80 = 5 points; in two
            // blocks of 40 rows the height would allow 9.8, and 9 is taken if the halved width
            // permits it.
            const double size = std::min(
                {TablePoints, room / points(rowFactor) / double(perBlock + 1), TablePoints * width / needed});
            return Layout{size, width, perBlock};
        };
        // Two blocks only if they give a really larger font; at equal size the table stays in one.
        const Layout chosen = layout(2).size > layout(1).size ? layout(2) : layout(1);
        double size = chosen.size;
        const double blockWidth = chosen.blockWidth;
        const qsizetype perBlock = chosen.perBlock;
        QList<double> widths = columnWidths(size);
        // Text does not narrow quite in proportion with its font: smaller still until every column fits.
        for (double total = std::accumulate(widths.begin(), widths.end(), 0.0); total > blockWidth;
             total = std::accumulate(widths.begin(), widths.end(), 0.0)) {
            // Reduced by the ratio it is too wide by, then measured anew, because widths[] must
            // belong to the final size.
            size *= blockWidth / total;
            widths = columnWidths(size);
        }
        const QFont font = reportFont(size);
        const QFont bold = reportFont(size, true);
        const double rowHeight = points(size * rowFactor);
        // The same gap columnWidths() added, taken off again in drawRow() so that a cell's text
        // ends before the next column.
        const double gap = points(size);
        // The name or caption takes what the other columns leave.
        widths[1] += blockWidth - std::accumulate(widths.begin(), widths.end(), 0.0);

        const auto drawRow = [&](const QStringList &cells, double left, double y, const QFont &f) {
            m_painter.setFont(f);
            const QFontMetricsF metrics = fontMetrics();
            double x = left;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                // Centres the text in its row: the space left over by ascent and descent is shared
                // equally above and below.
                m_painter.drawText(QPointF(x, y + (rowHeight + metrics.ascent() - metrics.descent()) / 2),
                                   fitted(metrics, cells[c], widths[c] - gap));
                x += widths[c];
            }
        };
        // Rows run down the first block and go on in the second, each block under its own heading.
        // Without rows the loop does not run, so not even a heading is drawn.
        for (qsizetype first = 0, block = 0; first < rows.size(); first += perBlock, ++block) {
            const double left = double(block) * (blockWidth + gutter);
            drawRow(header, left, top, bold);
            double y = top + rowHeight;
            // drawRow() leaves the pen alone, so the same pen serves the line and the text of the
            // rows.
            m_painter.setPen(QPen(Qt::black, points(0.5)));
            m_painter.drawLine(QPointF(left, y), QPointF(left + blockWidth, y));
            for (qsizetype i = first; i < std::min(first + perBlock, rows.size()); ++i) {
                // Counted from the block's first row, so that both blocks start unshaded and their
                // stripes line up. The fill comes before the text, which it would otherwise cover.
                if ((i - first) % 2 == 1)
                    m_painter.fillRect(QRectF(left, y, blockWidth, rowHeight), QColor(0xee, 0xee, 0xee));
                drawRow(rows[i], left, y, font);
                y += rowHeight;
            }
        }
    }

    // Draws the chart on top and the readings below it. A position without a reference in the
    // comparison keeps its page and only loses the compared values.
    void positionPage(int index)
    {
        const files::ArchivedPosition &p = archive().positions[index];
        const std::optional<protocol::ReferenceTrace> ref = reference(index);
        // Handed over before show() and anew on each page, since every position has its own
        // reference trace or none.
        m_job.m_pictures.setReference(p.mode(), ref ? &*ref : nullptr);
        const protocol::ReferenceTrace *shown = ref ? &*ref : nullptr;
        const RecordPicture picture = m_job.m_pictures.show(p);
        const std::optional<protocol::Judgement> judged = files::judgement(p, m_job.m_content.limits);
        // The view is a SAT or a TV one, and the visit picks the overload of recordData() for it.
        const files::RecordData data
            = std::visit([&](const auto &view) { return files::recordData(view, shown, judged); }, p.view);
        const QString heading = data.traceName;

        // line() draws the heading here as well as measuring it; its height with some space added
        // is where the picture may begin.
        const QRectF box = pictureBox(m_area, line(heading, 0, reportFont(14, true)) * 1.3,
                                      recordPictureSize(*picture.chart, picture.strip));
        paintPicture(m_painter, picture, box);
        const double y = box.bottom() + points(BodyPoints);

        QList<std::pair<QString, QString>> settings = reportSettings(data);
        if (p.marker)
            settings.append({QStringLiteral("Marker"), markerText(p, Document)});
        const QString word = readingPointWord(p.mode());
        settings.append(
            {word, readingFrequencyText(p, Document) + QStringLiteral(", ") + readingLevelText(p, Document)});
        // Shown whenever there is a comparison, so that a position missing from it is named as
        // such and not passed over.
        if (comparison())
            settings.append({QStringLiteral("\u0394 at ") + word.toLower(), deltaText(p, ref, Document)});
        settings.append({QStringLiteral("Record file"), QFileInfo(p.recordPath).fileName()});
        const double end = y + pairs(settings, y);
        rules(p.mode(), end + points(BodyPoints));
    }

    // What the readings are; the height it took, with a gap under it.
    double rules(protocol::Mode mode, double y)
    {
        const double top = y;
        for (const QString &rule : readingRules(mode))
            y += line(rule, y, reportFont(TablePoints));
        // No gap either where nothing was drawn, so that the caller can add the result as it is.
        return y > top ? y - top + points(BodyPoints) : 0;
    }

    void footer(int page)
    {
        const QFont font = reportFont(8);
        m_painter.setFont(font);
        const QFontMetricsF metrics = fontMetrics();
        // Lies below m_area, in the strip setUpWriter() set aside: the text's lower edge meets the
        // bottom margin.
        const double y = m_area.bottom() + points(2 * BodyPoints) - metrics.height();
        const QString number = QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_job.pageCount());
        line(m_job.title(), y, font);
        // Ends flush with the right margin, its start being the page's width less the number's
        // own.
        m_painter.drawText(QPointF(m_area.width() - metrics.horizontalAdvance(number), y + metrics.ascent()), number);
    }

    const ReportJob &m_job;
    // Declared before the painter, so that it is destroyed after it; a painter must not outlive
    // the device it paints on.
    QPdfWriter m_writer;
    QPainter m_painter;
    QRectF m_area;
};

// Only sets the work up; the pages are drawn later, by the queued steps. The parameter content is
// moved from here, so the body reads m_content.
ReportJob::ReportJob(ReportContent content, ChartPictures &pictures, const QPageSize &pageSize, const QString &path,
                     QObject *parent)
    : Job(parent)
    , m_content(std::move(content))
    , m_pictures(pictures)
    , m_pageSize(pageSize)
{
    m_pictures.setLimits(m_content.archive.mode, m_content.limits);
    // Open before Pages is made, whose painter starts writing to it at once.
    m_buffer.open(QIODevice::WriteOnly);
    m_pages = std::make_unique<Pages>(*this, &m_buffer);
    showProgress(0);
    // A page a pass; then the writer's end, where it embeds its fonts; then the file.
    for (int page = 0; page < pageCount(); ++page) {
        // The page number is captured by value, as the loop is long over when the step runs.
        addStep([this, page] {
            m_pages->draw(page);
            // After the last page there is no next one to announce.
            if (page + 1 < pageCount())
                showProgress(page + 1);
        });
    }
    // Must come before the file is written: until the painter ends, the buffer holds an incomplete
    // PDF.
    addStep([this] { m_pages->end(); });
    // The file is touched in this step alone, with the whole document at hand. A failure is kept
    // for result().
    addStep([this, path] { m_writeError = files::writeWhole(path, m_buffer.data()); });
}

// Defined here because destroying m_pages needs the complete Pages class, which only this source
// file has.
ReportJob::~ReportJob() = default;

// Serves as the PDF's title, the first page's heading and the left part of every footer.
QString ReportJob::title() const
{
    // Both values go into one arg() call: in two calls a folder name containing "%2" would be
    // filled in by the second.
    return QStringLiteral("Archive %1 (%2)")
        .arg(folderName(m_content.archive.folder), protocol::modeWord(m_content.archive.mode));
}

// done counts finished pages while the text names the one after them: 0 of 12 reads "Writing page
// 1 of 12...".
void ReportJob::showProgress(int done)
{
    setProgress({done, pageCount(), QStringLiteral("Writing page %1 of %2...").arg(done + 1).arg(pageCount())});
}

ReportResult ReportJob::result()
{
    // Does nothing if the step has run; for a job that stopped before it, this ends the painter.
    m_pages->end();
    return {isCancelled(), m_writeError};
}

}
