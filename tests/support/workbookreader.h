#pragma once

#include "support/readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTest>

#include <array>
#include <limits>
#include <optional>

// A workbook as openpyxl reads it: tests/readworkbook.py run by the python3
// that has it (QC_PYTHON3, QC_WORKBOOK_READER from the build), also under Wine.
class WorkbookReader
{
public:
    struct Cell
    {
        // openpyxl's data type: "n" for a number, "s" for a string, "d" for a
        // date, whose value is its ISO 8601 text without a zone.
        QString type;
        QJsonValue value;
        QString format;
    };
    // By row and column, both from 1 as a spreadsheet counts them.
    using Cells = QMap<QPair<int, int>, Cell>;

    explicit WorkbookReader(const QString &path)
    {
        const ReaderRun reader = runReader(readerProgram(QStringLiteral(QC_PYTHON3)),
                                           {QStringLiteral(QC_WORKBOOK_READER), readerPath(path)}, 120000);
        if (reader.exitCode != 0) {
            error = QStringLiteral("the reader failed on %1: %2").arg(path, QString::fromUtf8(reader.err));
            return;
        }
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(reader.out, &parse);
        if (parse.error != QJsonParseError::NoError) {
            error = parse.errorString();
            return;
        }
        for (const QJsonValue sheet : document.object().value(QStringLiteral("sheets")).toArray())
            m_sheets << sheet.toObject();
    }

    // Empty when the workbook was read.
    QString error;

    QStringList sheetNames() const
    {
        QStringList names;
        for (const QJsonObject &sheet : m_sheets)
            names << sheet.value(QStringLiteral("name")).toString();
        return names;
    }

    Cells cells(const QString &sheet) const
    {
        Cells cells;
        for (const QJsonValue c : find(sheet).value(QStringLiteral("cells")).toArray()) {
            const QJsonObject o = c.toObject();
            cells.insert({o.value(QStringLiteral("row")).toInt(), o.value(QStringLiteral("column")).toInt()},
                         {o.value(QStringLiteral("type")).toString(), o.value(QStringLiteral("value")),
                          o.value(QStringLiteral("format")).toString()});
        }
        return cells;
    }

    // Each chart's kind, title, legend, axes ("x" and "y": title, min, max),
    // series (name, "x" and "y" ranges) and the cells it covers ("covers":
    // "firstRow", "firstColumn", "lastRow", "lastColumn").
    QJsonArray charts(const QString &sheet) const { return find(sheet).value(QStringLiteral("charts")).toArray(); }

    // The cells that some chart of the sheet covers, where a spreadsheet hides
    // their values, as "E20" and so on.
    QStringList cellsUnderCharts(const QString &sheet) const
    {
        QStringList covered;
        const Cells all = cells(sheet);
        for (const QJsonValue chart : charts(sheet)) {
            const QJsonObject span = chart[QStringLiteral("covers")].toObject();
            for (auto at = all.keyBegin(); at != all.keyEnd(); ++at) {
                const auto [row, column] = *at;
                if (row >= span[QStringLiteral("firstRow")].toInt() && row <= span[QStringLiteral("lastRow")].toInt()
                    && column >= span[QStringLiteral("firstColumn")].toInt()
                    && column <= span[QStringLiteral("lastColumn")].toInt())
                    covered << QChar(u'A' + column - 1) + QString::number(row);
            }
        }
        return covered;
    }

    // How the sheet prints: "orientation", "fitToPage", "fitToWidth", "fitToHeight"
    // and "titleRows", the rows repeated on every page ("1:1").
    QJsonObject printSetup(const QString &sheet) const { return find(sheet).value(QStringLiteral("print")).toObject(); }

    // The width a column was given, by its letter; none for the default.
    std::optional<double> columnWidth(const QString &sheet, const QString &column) const
    {
        const QJsonValue width = find(sheet).value(QStringLiteral("widths")).toObject().value(column);
        return width.isDouble() ? std::optional(width.toDouble()) : std::nullopt;
    }

private:
    QJsonObject find(const QString &sheet) const
    {
        for (const QJsonObject &s : m_sheets) {
            if (s.value(QStringLiteral("name")).toString() == sheet)
                return s;
        }
        return {};
    }

    QList<QJsonObject> m_sheets;
};

namespace QTest {
template<>
inline char *toString(const std::optional<double> &value)
{
    return qstrdup(value ? QByteArray::number(*value, 'g', 17).constData() : "(empty)");
}
}

// The string in a cell, or what else is there.
inline QString text(const WorkbookReader::Cells &cells, int row, int column)
{
    const WorkbookReader::Cell cell = cells.value({row, column});
    return cell.type == "s" ? cell.value.toString() : "(not a string: " + cell.type + ")";
}

// The numbers of a column from row `first` on, empty where a cell is; a cell
// that holds anything but a number is NaN, which equals nothing.
inline QList<std::optional<double>> numbers(const WorkbookReader::Cells &cells, int first, int count, int column)
{
    QList<std::optional<double>> values;
    for (int row = first; row < first + count; ++row) {
        const WorkbookReader::Cell cell = cells.value({row, column});
        if (!cells.contains({row, column}))
            values << std::nullopt;
        else if (cell.type == "n" && cell.value.isDouble())
            values << cell.value.toDouble();
        else
            values << std::numeric_limits<double>::quiet_NaN();
    }
    return values;
}

// The 248 points of a record's array, as numbers() gives them.
inline QList<std::optional<double>> points(const std::array<double, 250> &values)
{
    return QList<std::optional<double>>(values.begin(), values.begin() + 248);
}
