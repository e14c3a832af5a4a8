#include "files/workbook.h"

#include "files/safewrite.h"
#include "jobs/steppedjob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef QC_LOAD_XLSXWRITER
#include <QLibrary>
#endif

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <xlsxwriter.h>

#ifndef Q_OS_WIN
#include <locale.h>
#endif

namespace files {

namespace {

#ifdef QC_LOAD_XLSXWRITER
// A shared libxlsxwriter, and the cryptography and zip libraries it stands on,
// are loaded when the first workbook is written: linked, they were loaded and
// relocated before the main window's first paint, a twentieth of the
// program's start-up. The calls below go through these pointers, named as the
// library's functions. A static libxlsxwriter (the Windows kit's) is part of
// the program, and costs nothing at start-up.
// clang-format off
#define QC_XLSXWRITER_CALLS(call) \
    call(workbook_new_opt) call(workbook_add_worksheet) call(workbook_validate_sheet_name) \
    call(workbook_add_format) call(workbook_add_chart) call(workbook_close) \
    call(format_set_bold) call(format_set_num_format) call(format_set_align) \
    call(worksheet_write_string) call(worksheet_write_number) call(worksheet_write_datetime) \
    call(worksheet_set_column) \
    call(worksheet_set_landscape) call(worksheet_fit_to_pages) call(worksheet_repeat_rows) \
    call(worksheet_insert_chart_opt) \
    call(chart_add_series) call(chart_series_set_categories) call(chart_series_set_values) \
    call(chart_series_set_name) call(chart_series_set_line) call(chart_legend_set_position) \
    call(chart_title_set_name) call(chart_title_set_name_font) \
    call(chart_axis_set_name) call(chart_axis_set_min) call(chart_axis_set_max) \
    call(lxw_strerror)
// clang-format on

// A declarator takes no parentheses.
#define QC_DECLARE(name) decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
QC_XLSXWRITER_CALLS(QC_DECLARE)
#undef QC_DECLARE

// Nothing once every call is resolved, or why the library could not be loaded.
// The library stays loaded for the rest of the run.
std::optional<QString> loadXlsxWriter()
{
    static const std::optional<QString> failure = []() -> std::optional<QString> {
        QLibrary library(QStringLiteral("xlsxwriter"), QStringLiteral(LXW_SOVERSION));
        if (!library.load())
            return library.errorString();
#define QC_RESOLVE(name)                                                                                               \
    name = reinterpret_cast<decltype(name)>(library.resolve(#name));                                                   \
    if (!(name))                                                                                                       \
        return library.errorString();
        QC_XLSXWRITER_CALLS(QC_RESOLVE)
#undef QC_RESOLVE
        return std::nullopt;
    }();
    return failure;
}
#endif

// libxlsxwriter writes numbers with the C library's printf, which follows
// LC_NUMERIC: under a German locale 38.3 would go into the file as "38,3",
// which no reader takes for a number. "C" for the thread that builds the
// workbook, and for it alone.
class CNumbers
{
public:
#ifdef Q_OS_WIN
    CNumbers()
        : m_perThread(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE))
        , m_saved(std::setlocale(LC_NUMERIC, nullptr))
    {
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers()
    {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        _configthreadlocale(m_perThread);
    }
#else
    CNumbers()
        : m_c(newlocale(LC_ALL_MASK, "C", nullptr))
        , m_saved(m_c ? uselocale(m_c) : nullptr)
    {}
    ~CNumbers()
    {
        if (m_c) {
            uselocale(m_saved);
            freelocale(m_c);
        }
    }
#endif
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
#ifdef Q_OS_WIN
    int m_perThread;
    std::string m_saved;
#else
    locale_t m_c;
    locale_t m_saved;
#endif
};

// Builds the sheets of one workbook and keeps the first error of its calls.
class Builder
{
public:
    explicit Builder(lxw_workbook *workbook)
        : m_workbook(workbook)
        , m_bold(workbook_add_format(workbook))
        , m_position(workbook_add_format(workbook))
        , m_time(workbook_add_format(workbook))
        , m_level(workbook_add_format(workbook))
    {
        format_set_bold(m_bold);
        format_set_bold(m_position);
        format_set_num_format(m_position, "00");
        format_set_num_format(m_time, "yyyy-mm-dd hh:mm:ss");
        format_set_align(m_time, LXW_ALIGN_LEFT);
        // A level keeps its tenth, as the readouts show it: 39.0 beside 38.7, not 39.
        format_set_num_format(m_level, "0.0");
    }

    lxw_error error() const { return m_error; }

    // Null when the name is taken or not a sheet name; the error says which.
    lxw_worksheet *sheet(const QString &name)
    {
        const char *utf8 = keep(name);
        if (!check(workbook_validate_sheet_name(m_workbook, utf8)))
            return nullptr;
        lxw_worksheet *sheet = workbook_add_worksheet(m_workbook, utf8);
        check(sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED);
        return sheet;
    }

    void headerRow(lxw_worksheet *sheet, lxw_row_t row, const QStringList &names)
    {
        for (qsizetype col = 0; col < names.size(); ++col)
            text(sheet, row, lxw_col_t(col), names[col], m_bold);
    }

    void text(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QString &value, lxw_format *format = nullptr)
    {
        check(worksheet_write_string(sheet, row, col, keep(value), format));
    }

    void number(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, double value, lxw_format *format = nullptr)
    {
        check(worksheet_write_number(sheet, row, col, value, format));
    }

    // A time of download as a date cell in local time, its offset from UTC beside it.
    void time(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QDateTime &value)
    {
        if (!value.isValid()) {
            text(sheet, row, col, protocol::timeText(value, protocol::TextStyle::Document));
            return;
        }
        const QDateTime local = value.toLocalTime();
        lxw_datetime cell{local.date().year(),   local.date().month(),
                          local.date().day(),    local.time().hour(),
                          local.time().minute(), local.time().second() + local.time().msec() / 1000.0};
        check(worksheet_write_datetime(sheet, row, col, &cell, m_time));
        text(sheet, row, col + 1, protocol::offsetText(value));
    }

    void recordSheet(const RecordData &record);
    void indexSheet(const QList<ArchiveEntry> &entries);

private:
    bool check(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
        return error == LXW_NO_ERROR;
    }

    // The text in UTF-8, alive until the workbook is closed, whatever the call
    // given it keeps of it.
    const char *keep(const QString &text) { return m_kept.emplace_back(text.toUtf8()).constData(); }

    void chart(lxw_worksheet *sheet, const RecordData &record, lxw_row_t first, lxw_row_t last);

    lxw_workbook *m_workbook;
    lxw_format *m_bold;
    lxw_format *m_position;
    lxw_format *m_time;
    lxw_format *m_level;
    lxw_error m_error = LXW_NO_ERROR;
    std::list<QByteArray> m_kept;
};

void Builder::recordSheet(const RecordData &record)
{
    lxw_worksheet *sheet = this->sheet(record.baseName);
    if (!sheet)
        return;
    lxw_row_t row = 0;
    // Each setting's value in a cell of its kind, a number's unit in a cell of its own.
    for (const RecordSetting &setting : record.settings) {
        text(sheet, row, 0, setting.label, m_bold);
        if (const auto *quantity = std::get_if<protocol::Quantity>(&setting.value)) {
            number(sheet, row, 1, quantity->value);
            if (!quantity->unit.isEmpty())
                text(sheet, row, 2, quantity->unit);
        } else if (const auto *when = std::get_if<QDateTime>(&setting.value)) {
            time(sheet, row, 1, *when);
        } else {
            text(sheet, row, 1, std::get<QString>(setting.value));
        }
        ++row;
    }
    const lxw_row_t header = row + 1;
    const QStringList columns = record.columns();
    headerRow(sheet, header, columns);
    const lxw_row_t first = header + 1;
    for (qsizetype i = 0; i < record.freqs.size(); ++i) {
        const lxw_row_t at = first + lxw_row_t(i);
        number(sheet, at, 0, record.freqs[i]);
        for (qsizetype c = 1; c < columns.size(); ++c) {
            if (const std::optional<double> level = record.level(i, c))
                number(sheet, at, lxw_col_t(c), *level, m_level);
        }
    }
    check(worksheet_set_column(sheet, 0, 0, 20, nullptr));
    // The values' column takes a time's 19 characters, which a narrower one shows as "###".
    check(worksheet_set_column(sheet, 1, 1, 20, nullptr));
    check(worksheet_set_column(sheet, 2, lxw_col_t(std::max<qsizetype>(columns.size() - 1, 2)), 14, nullptr));
    // Printed, the first page shows the settings, the first points and the whole chart.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    if (!record.freqs.isEmpty())
        chart(sheet, record, first, first + lxw_row_t(record.freqs.size() - 1));
}

void Builder::chart(lxw_worksheet *sheet, const RecordData &record, lxw_row_t first, lxw_row_t last)
{
    lxw_chart *chart = workbook_add_chart(m_workbook, LXW_CHART_SCATTER_STRAIGHT);
    if (!check(chart ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED))
        return;
    const char *sheetName = keep(record.baseName);
    // The colours of the chart windows: a black trace over a light blue reference, an overlay's own.
    const auto addSeries = [&](lxw_col_t column, const QString &name, lxw_color_t color) {
        lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
        if (!check(series ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED))
            return;
        chart_series_set_categories(series, sheetName, first, 0, last, 0);
        chart_series_set_values(series, sheetName, first, column, last, column);
        chart_series_set_name(series, keep(name));
        lxw_chart_line line{};
        // libxlsxwriter takes 0 for no colour at all, and black as a constant of its own.
        line.color = color == 0 ? lxw_color_t(LXW_COLOR_BLACK) : color;
        line.width = 1;
        chart_series_set_line(series, &line);
    };
    if (record.isOverlay()) {
        for (qsizetype i = 0; i < record.traces.size(); ++i)
            addSeries(lxw_col_t(i + 1), QStringLiteral("Trace: ") + record.traces[i].name, OverlayColours[i]);
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    } else if (record.hasReference()) {
        addSeries(1, QStringLiteral("Trace: ") + record.traceName, LXW_COLOR_BLACK);
        addSeries(2, QStringLiteral("Reference: ") + record.referenceName, 0x3090ff);
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    } else {
        addSeries(1, record.traceName, LXW_COLOR_BLACK);
        chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    }
    chart_title_set_name(chart, keep(record.traceName));
    lxw_chart_font titleFont{};
    titleFont.size = 12;
    titleFont.bold = 1;
    chart_title_set_name_font(chart, &titleFont);
    chart_axis_set_name(chart->x_axis, "Frequency (MHz)");
    chart_axis_set_name(chart->y_axis, keep(QStringLiteral("Level (dB\u00b5V)")));
    // The frequency axis spans the record, as the chart windows draw it, not from zero.
    const auto [low, high] = std::minmax_element(record.freqs.begin(), record.freqs.end());
    if (*low < *high) {
        chart_axis_set_min(chart->x_axis, *low);
        chart_axis_set_max(chart->x_axis, *high);
    }
    lxw_chart_options options{};
    options.x_scale = 2;
    options.y_scale = 1.75;
    // Beside the data, past its last column and the settings' units, never over an overlay's columns.
    const auto column = lxw_col_t(std::max<qsizetype>(record.columns().size() + 1, 4));
    check(worksheet_insert_chart_opt(sheet, 1, column, chart, &options));
}

void Builder::indexSheet(const QList<ArchiveEntry> &entries)
{
    lxw_worksheet *sheet = this->sheet(QStringLiteral("index"));
    if (!sheet)
        return;
    const QStringList header = archiveIndexColumns();
    headerRow(sheet, 0, header);
    // The longest text of each column after the position's.
    QList<qsizetype> longest;
    for (qsizetype col = 1; col < header.size(); ++col)
        longest << header[col].size();
    lxw_row_t row = 1;
    for (const ArchiveEntry &e : entries) {
        number(sheet, row, 0, e.position, m_position);
        const QStringList fields{e.name, e.recordFile, e.csvFile, e.pictureFile};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            text(sheet, row, lxw_col_t(i + 1), fields[i]);
            longest[i] = std::max(longest[i], fields[i].size());
        }
        ++row;
    }
    check(worksheet_set_column(sheet, 0, 0, 10, nullptr));
    // A width counts digits of the sheet's font, and a capital is wider than a
    // digit: a fifth more per character, and a margin, keep the longest name
    // and file name whole (a TV caption runs to some sixty characters), up to
    // the widest column a sheet has.
    for (qsizetype i = 0; i < longest.size(); ++i) {
        const double width = std::min(1.2 * double(longest[i]) + 2, 255.0);
        check(worksheet_set_column(sheet, lxw_col_t(i + 1), lxw_col_t(i + 1), width, nullptr));
    }
    // Printed: one page wide, as many long as the positions take, each with the header row.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    check(worksheet_repeat_rows(sheet, 0, 0));
}

// The workbook is built in a folder of its own in the system's temporary folder, whose
// failures the box would otherwise lay at the door of the destination it names.
QString inTemporaryFolder(const QString &reason)
{
    return reason + QStringLiteral(" in the temporary folder ") + QDir::toNativeSeparators(QDir::tempPath());
}

// Why libxlsxwriter failed. Its errors with files and with the zip container
// come from a call of the system, whose reason says more: "No space left on device".
QString failure(lxw_error error, int systemError)
{
    if (systemError != 0 && error >= LXW_ERROR_CREATING_XLSX_FILE && error <= LXW_ERROR_ZIP_CLOSE)
        return inTemporaryFolder(QString::fromLocal8Bit(std::strerror(systemError)));
    return QString::fromUtf8(lxw_strerror(error));
}

// Builds the workbook at `builtPath`, its temporary files in `tmpdir`.
std::optional<QString> assemble(const QString &builtPath, const QString &tmpdir,
                                const std::function<void(Builder &)> &fill)
{
    const CNumbers numbers;
    // libxlsxwriter takes file names in UTF-8 on every system.
    QByteArray tmpdirName = tmpdir.toUtf8();
    lxw_workbook_options options{};
    options.tmpdir = tmpdirName.data();
    lxw_workbook *workbook = workbook_new_opt(builtPath.toUtf8().constData(), &options);
    if (!workbook)
        return failure(LXW_ERROR_MEMORY_MALLOC_FAILED, 0);
    Builder builder(workbook);
    fill(builder);
    errno = 0;
    // Closing frees the workbook, written or not.
    const lxw_error closed = workbook_close(workbook);
    const int systemError = errno;
    if (builder.error() != LXW_NO_ERROR)
        return failure(builder.error(), 0);
    if (closed != LXW_NO_ERROR)
        return failure(closed, systemError);
    return std::nullopt;
}

// libxlsxwriter 1.1.4 writes a workbook only to a file: it is built in a
// folder of its own, then written to `path` whole. An archive's workbook of
// 100 positions takes a third of a second to build, far longer than a frame,
// so it is built in a thread of its own that touches nothing but its own
// data, while this one serves its event loop without user input.
std::optional<QString> build(const QString &path, const std::function<void(Builder &)> &fill)
{
#ifdef QC_LOAD_XLSXWRITER
    if (const auto failure = loadXlsxWriter())
        return QStringLiteral("The workbook library could not be loaded: ") + *failure;
#endif
    const QTemporaryDir dir;
    if (!dir.isValid())
        return inTemporaryFolder(dir.errorString());
    const QString builtPath = dir.filePath(QStringLiteral("workbook.xlsx"));
    std::optional<QString> failure;
    jobs::runOffThread([&] { failure = assemble(builtPath, dir.path(), fill); });
    if (failure)
        return failure;
    QFile built(builtPath);
    if (!built.open(QIODevice::ReadOnly))
        return inTemporaryFolder(built.errorString());
    const QByteArray bytes = built.readAll();
    if (bytes.size() != built.size())
        return inTemporaryFolder(built.errorString());
    return writeWhole(path, bytes);
}

}

std::optional<QString> writeWorkbook(const QString &path, const RecordData &record)
{
    return build(path, [&](Builder &b) { b.recordSheet(record); });
}

std::optional<QString> writeArchiveWorkbook(const QString &path, const QList<ArchiveEntry> &entries,
                                            const QList<RecordData> &records)
{
    return build(path, [&](Builder &b) {
        b.indexSheet(entries);
        for (const RecordData &record : records)
            b.recordSheet(record);
    });
}

}
