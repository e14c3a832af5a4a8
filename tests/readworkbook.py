#!/usr/bin/python3
"""Reads a workbook with openpyxl, a reader that is not its writer, and prints
what the tests compare as JSON: each sheet's cells with their type, value and
number format, and its charts with their kind, title, axes and series."""
import datetime
import json
import sys

import openpyxl


def text_of(title):
    """The plain text of a chart or axis title."""
    if title is None or title.tx is None or title.tx.rich is None:
        return None
    return "".join(run.t for p in title.tx.rich.p for run in (p.r or []))


def series_of(series):
    name = None
    if series.tx is not None:
        name = series.tx.v if series.tx.strRef is None else series.tx.strRef.f
    return {
        "name": name,
        "x": series.xVal.numRef.f if series.xVal is not None and series.xVal.numRef is not None else None,
        "y": series.yVal.numRef.f if series.yVal is not None and series.yVal.numRef is not None else None,
    }


def axis_of(axis):
    return {"title": text_of(axis.title), "min": axis.scaling.min, "max": axis.scaling.max}


def chart_of(chart):
    return {
        "kind": chart.tagname,
        "title": text_of(chart.title),
        "legend": chart.legend is not None,
        "x": axis_of(chart.x_axis),
        "y": axis_of(chart.y_axis),
        "series": [series_of(s) for s in chart.series],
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
        sheets.append({"name": sheet.title, "cells": cells, "charts": [chart_of(c) for c in sheet._charts]})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main()
