#pragma once

#include "files/archivereader.h"
#include "jobs/steppedjob.h"
#include "protocol/limits.h"
#include "protocol/readingtext.h"

#include <QBuffer>
#include <QByteArray>
#include <QLocale>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QPainter;

namespace render {

class ChartPictures;
struct RecordPicture;

// The texts an archive's list and its report show for a position, each in
// the style of where it stands: the reading point's frequency and level,
// a SAT frequency in whole MHz as the SAT window's readouts give it
// ("11700MHz", "52.3 dBuV" in the list), and the difference to its reference
// there ("Δ +3.2 dB" in the list, "+3.2 dB" in the report, or a note that the
// compared archive lacks the position).
QString readingFrequencyText(const files::ArchivedPosition &position, protocol::TextStyle style);
QString readingLevelText(const files::ArchivedPosition &position, protocol::TextStyle style);
QString deltaText(const files::ArchivedPosition &position, const std::optional<protocol::ReferenceTrace> &reference,
                  protocol::TextStyle style);
// What the reading point is called: "Nearest point" for SAT, "Peak" for TV.
QString readingPointWord(protocol::Mode mode);
// A SAT position's marker as the window's readouts give it, its frequency and
// the level of the point it stands on ("950MHz, 37.4 dBuV" in the list), or the
// frequency alone ("2150MHz"); empty for TV.
QString markerText(const files::ArchivedPosition &position, protocol::TextStyle style);
// The columns of a position's readings in the archive's list and its report's
// table: the marker for SAT, then the reading point and its level.
QStringList readingColumns(protocol::Mode mode);
QStringList readingCells(const files::ArchivedPosition &position, protocol::TextStyle style);
// Each position's verdict against the limits, in the archive's order, as
// files::judgement() judges it: "Pass", "Fail", or "none" where a SAT marker
// stands on no point; empty without limits.
QList<std::optional<QString>> verdictsOf(const files::OpenedArchive &archive,
                                         const std::optional<protocol::Limits> &limits);
// What the SAT readings are, in a line each, for the list and the report to say.
QStringList readingRules(protocol::Mode mode);

// The paper of the locale's printed documents: Letter where it measures in
// the US system, A4 everywhere else.
QPageSize reportPageSize(const QLocale &locale = QLocale());

// A record's picture, the chart as it is on screen with its readout strip
// under it, scaled to fit `box` and centred in it.
void paintPicture(QPainter &painter, const RecordPicture &picture, const QRectF &box);

// What heads a report, as the user gave it: who it is for, where and by whom
// the archive was measured, and notes. Each is drawn as plain text, never as
// markup; a field other than the notes is one line, its line breaks spaces.
struct ReportDetails
{
    QString customer;
    QString site;
    QString technician;
    QString notes;

    bool operator==(const ReportDetails &) const = default;
};

// What a report is made of. The archive and the comparison outlive the report.
struct ReportContent
{
    const files::OpenedArchive &archive;
    // Null when the archive is compared with none.
    const files::ArchiveComparison *comparison = nullptr;
    ReportDetails details;
    // A verdict for each position, in the archive's order, where a limit judged
    // it; empty, or no value at all, where none did.
    QList<std::optional<QString>> verdicts;
    // The limits the verdicts were judged against, named on the first page; each
    // position's page and picture is judged against them too.
    std::optional<protocol::Limits> limits = std::nullopt;
};

// The first page's table: a row per position, in the archive's order, with its
// position, name or caption and readings, then the difference to the compared
// archive when there is one, then the verdict when any position has one.
struct SummaryTable
{
    QStringList header;
    QList<QStringList> rows;
};
SummaryTable summaryTable(const ReportContent &content);

// How the writing of a report ended.
struct ReportResult
{
    bool cancelled = false;
    // Why the file could not be written.
    std::optional<QString> writeError;
};

// Writes an archive's report as PDF: a first page with the details, the mode,
// the folder, the time span of the downloads, the compared archive, the limits
// and the summary table; then a page for each position with its picture,
// readout strip included, and its settings, each judged against the limits
// where there are some. One
// page is drawn per pass of the event loop, so the windows stay served while
// it is written, and the file is written whole at the end, or not at all
// after a cancel. Its progress, before each page: "Writing page 2 of 9...".
class ReportJob : public jobs::Job<ReportResult>
{
public:
    // The pictures are drawn with `pictures`, as the archive's are.
    ReportJob(ReportContent content, ChartPictures &pictures, const QPageSize &pageSize, const QString &path,
              QObject *parent = nullptr);
    ~ReportJob() override;

    int pageCount() const { return int(m_content.archive.positions.size()) + 1; }
    QString title() const;

protected:
    ReportResult result() override;

private:
    class Pages;

    void showProgress(int done);

    const ReportContent m_content;
    ChartPictures &m_pictures;
    QPageSize m_pageSize;
    QBuffer m_buffer;
    std::unique_ptr<Pages> m_pages;
    std::optional<QString> m_writeError;
};

// The PDF's creator.
QString reportCreator();

// One record's picture on a page of its own, laid out and drawn as on a page
// of the report: what the report's time is measured against.
QByteArray singleChartPdf(const RecordPicture &picture, const QPageSize &pageSize, const QString &title);

}
