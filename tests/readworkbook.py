#!/usr/bin/python3
"""Reads a workbook with openpyxl, a reader that is not its writer, and prints
what the tests compare as JSON: each sheet's cells with their type, value and
number format, its charts with their kind, title, axes, series (name, ranges
and line colour) and the cells they cover, its column widths and how it prints."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def text_of(title):
    """The plain text of a chart or axis title."""
    if title is None or title.tx is None or title.tx.rich is None:
        return None
    return "".join(run.t for p in title.tx.rich.p for run in (p.r or []))


def colour_of(series):
    """The line's colour as RRGGBB, or None."""
    properties = series.graphicalProperties
    line = properties.line if properties is not None else None
    fill = line.solidFill if line is not None else None
    return fill.srgbClr if fill is not None else None


def series_of(series):
    name = None
    if series.tx is not None:
        name = series.tx.v if series.tx.strRef is None else series.tx.strRef.f
    return {
        "name": name,
        "colour": colour_of(series),
        "x": series.xVal.numRef.f if series.xVal is not None and series.xVal.numRef is not None else None,
        "y": series.yVal.numRef.f if series.yVal is not None and series.yVal.numRef is not None else None,
    }


def axis_of(axis):
    return {"title": text_of(axis.title), "min": axis.scaling.min, "max": axis.scaling.max}


def span_of(anchor):
    """The cells a chart covers, from 1 as a spreadsheet counts them, or None."""
    start, end = getattr(anchor, "_from", None), getattr(anchor, "to", None)
    if start is None or end is None:
        return None
    return {"firstRow": start.row + 1, "firstColumn": start.col + 1, "lastRow": end.row + 1, "lastColumn": end.col + 1}


def chart_of(chart):
    return {
        "kind": chart.tagname,
        "covers": span_of(chart.anchor),
        "title": text_of(chart.title),
        "legend": chart.legend is not None,
        "x": axis_of(chart.x_axis),
        "y": axis_of(chart.y_axis),
        "series": [series_of(s) for s in chart.series],
    }


def print_of(sheet):
    """The page set-up: orientation, fit to pages, the rows repeated on every page."""
    fit = sheet.sheet_properties.pageSetUpPr
    setup = sheet.page_setup

    def pages(value):
        # An absent count is the format's default, one page.
        return 1 if value is None else int(value)

    return {
        "orientation": setup.orientation,
        "fitToPage": bool(fit is not None and fit.fitToPage),
        "fitToWidth": pages(setup.fitToWidth),
        "fitToHeight": pages(setup.fitToHeight),
        "titleRows": sheet.print_title_rows,
    }


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        cells = []
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    # A date cell ("d") as ISO 8601, without a zone, as the workbook keeps it.
                    value = cell.value.isoformat() if isinstance(cell.value, datetime.datetime) else cell.value
                    cells.append({"row": cell.row, "column": cell.column, "type": cell.data_type,
                                  "value": value, "format": cell.number_format})
        # A width given to a range of columns, for each of them.
        widths = {get_column_letter(column): d.width for d in sheet.column_dimensions.values() if d.customWidth
                  for column in range(d.min, d.max + 1)}
        sheets.append({"name": sheet.title, "cells": cells, "charts": [chart_of(c) for c in sheet._charts],
                       "widths": widths, "print": print_of(sheet)})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main()
