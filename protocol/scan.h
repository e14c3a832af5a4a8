#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace protocol {

// The C conversions the instrument's text is read with, bounded by the view:
// the text ends at the view's end or at its first zero byte, whichever comes
// first, as it would for sscanf on a zero-terminated copy.

struct DecimalNumber
{
    qint32 value = 0;
    qsizetype end = 0; // position after the last digit
};

struct DecimalPair
{
    qint32 first = 0;
    qint32 second = 0;
};

// "%x" into an unsigned int: white space skipped, optional sign, optional 0x.
// A value beyond 64 bits saturates as strtoul does, then the low 32 bits are kept.
std::optional<quint32> scanHex(QByteArrayView text, qsizetype pos);

// "%ld" or "%d": white space skipped, optional sign, decimal digits. A value
// outside the signed 32-bit range counts as no number.
std::optional<DecimalNumber> scanDecimal(QByteArrayView text, qsizetype pos);

// "%ld %ld" and "%ld %d", which read alike once both values must fit 32 bits.
std::optional<DecimalPair> scanDecimalPair(QByteArrayView text, qsizetype pos);

// The character at pos, or a zero byte past the view's end.
char charAt(QByteArrayView text, qsizetype pos);

// 0-9, a-f or A-F.
bool isHexDigit(char c);

// Steps over a run of line feeds, carriage returns and spaces.
qsizetype skipLineRuns(QByteArrayView text, qsizetype pos);

} // namespace protocol
