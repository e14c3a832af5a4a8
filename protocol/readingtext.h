#pragma once

#include "protocol/views.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace protocol {

// Where a text of a reading stands decides how it is written.
enum class TextStyle {
    // The windows: their readouts as the meter's own program wrote them ("950MHz",
    // "45.3 dBuV", "Δ +3.2 dB"), times in local time without their offset.
    Window,
    // What is printed or saved: a picture's readout strip, the report, the CSV and
    // the workbook. Every unit after a space ("950 MHz", "45.3 dBµV", "10 kHz"),
    // every time of download in local time with its offset.
    Document,
};

// "SAT" or "TV", wherever a file or a text names the mode.
QString modeWord(Mode mode);

// A frequency in whole MHz: "1234MHz" as the SAT window's readouts write it,
// "1234 MHz" in a document.
QString wholeMhzText(qint64 mhz, TextStyle style);
// A frequency between whole MHz, as a TV record's points are: to two decimals
// in a window, "474.25MHz", "9.00MHz"; as short as it reads back in a document,
// "474.25 MHz", "9 MHz".
QString mhzText(double mhz, TextStyle style);

// The SAT window's level readout, "%2.1f dBuV " with its trailing space.
QString levelReadout(double level);
// A level: "45.3 dBuV" in a window, "45.3 dBµV" in a document.
QString levelText(double level, TextStyle style);

// A level less its reference's there, to a tenth of a dB, never "-0.0": "Δ +3.2 dB"
// or "Δ –" where the reference does not reach in a window; "+3.2 dB" or "outside
// the reference" in a document.
QString differenceText(double level, std::optional<double> referenceLevel, TextStyle style);

// A value with its unit, as a document writes it and a workbook keeps it apart.
struct Quantity
{
    double value = 0;
    QString unit;
};
// "10 kHz", "18 V", a count without a unit "8"; a level as levelText() writes
// it in a document, "45.0 dBµV".
QString quantityText(const Quantity &quantity);
// A level as a workbook keeps it: the number, and "dBµV" in the cell beside it.
Quantity levelQuantity(double level);
// A SAT record's LNB supply: 13 V or 18 V.
Quantity lnbSupply(const SatRecord &record);
// A TV record's span as the record holds it, without the digits its widening
// to double would show: 0.1 MHz, not 0.100000001490116 MHz.
Quantity tvSpan(const TvRecord &record);
// A TV record's bandwidths; none for a code the meter does not know.
std::optional<Quantity> videoBandwidth(quint8 code);
std::optional<Quantity> resolutionBandwidth(quint8 code);
// A bandwidth as a document writes it, "10 kHz"; the meter's own "ERROR" for none.
QString bandwidthText(const std::optional<Quantity> &bandwidth);

// A time of download, in local time: "2026-12-24 11:30:00" in a window,
// "2026-12-24 11:30:00+01:00" in a document; "unknown" for an invalid time.
QString timeText(const QDateTime &time, TextStyle style);
// The first and the last time of download: "2026-12-24 11:30 to 2026-12-24 11:45" in
// a window, with the document's times in a document.
QString downloadSpanText(const QDateTime &first, const QDateTime &last, TextStyle style);
// A time's offset from UTC: "+01:00".
QString offsetText(const QDateTime &time);

// The name the meter keeps for a SAT record, without its padding.
QString memoryName(const SatView &view);
// "Memory 05 HOTBIRD H", "Memory 03".
QString recordName(const SatView &view);
QString recordName(const TvView &view);
// The record's name with its time of download, as a legend, a heading or a file names
// the trace: "Memory 05 HOTBIRD H, 2026-12-24 11:30" in a window, with the document's
// time in a document; the name alone without a time.
QString traceName(const QString &recordName, const QDateTime &downloaded, TextStyle style);
QString traceName(const SatView &view, TextStyle style);
QString traceName(const TvView &view, TextStyle style);
QString traceName(const ReferenceTrace &reference, TextStyle style);
// The title a picture or a report page gives a record: "SAT Memory 05 HOTBIRD H, …".
QString documentTitle(Mode mode, const QString &documentTraceName);

}
