/*
 * Reads hex and decimal numbers out of text at a given position and gives nothing where no number
 * stands. Characters are fetched through at(), which yields a zero character outside the view.
 * Zero is neither space, sign nor digit, so it ends every loop here and none needs a length check
 * of its own.
 */
#include "protocol/scan.h"

#include <limits>

namespace protocol {

namespace {

char at(QByteArrayView text, qsizetype pos)
{
    return pos >= 0 && pos < text.size() ? text[pos] : '\0';
}

// isspace in the C locale, which does not depend on the process locale.
bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

qsizetype skipSpace(QByteArrayView text, qsizetype pos)
{
    while (isCSpace(at(text, pos)))
        ++pos;
    return pos;
}

} // namespace

std::optional<quint32> scanHex(QByteArrayView text, qsizetype pos)
{
    pos = skipSpace(text, pos);
    bool negative = false;
    if (at(text, pos) == '+' || at(text, pos) == '-') {
        negative = at(text, pos) == '-';
        ++pos;
    }
    bool haveDigit = false;
    if (at(text, pos) == '0') {
        haveDigit = true;
        ++pos;
        // The zero already counts as a digit, so "0x" with nothing behind it gives 0.
        if (at(text, pos) == 'x' || at(text, pos) == 'X')
            ++pos;
    }
    quint64 magnitude = 0;
    bool overflow = false;
    for (int digit; (digit = hexDigit(at(text, pos))) >= 0; ++pos) {
        haveDigit = true;
        // Four more bits would no longer fit; the digits are still consumed, but the value is
        // settled as saturated.
        if (magnitude > std::numeric_limits<quint64>::max() >> 4)
            overflow = true;
        else
            magnitude = magnitude << 4 | quint64(digit);
    }
    if (!haveDigit)
        return std::nullopt;
    // A minus negates modulo 2^64, so "-1" gives 0xFFFFFFFF once cut to 32 bits; a saturated value
    // ignores the sign.
    const quint64 value = overflow ? std::numeric_limits<quint64>::max() : (negative ? 0 - magnitude : magnitude);
    return quint32(value);
}

std::optional<DecimalNumber> scanDecimal(QByteArrayView text, qsizetype pos)
{
    pos = skipSpace(text, pos);
    bool negative = false;
    if (at(text, pos) == '+' || at(text, pos) == '-') {
        negative = at(text, pos) == '-';
        ++pos;
    }
    const quint64 limit = negative ? quint64(1) << 31 : (quint64(1) << 31) - 1;
    quint64 magnitude = 0;
    bool inRange = true;
    const qsizetype first = pos;
    for (char c; (c = at(text, pos)) >= '0' && c <= '9'; ++pos) {
        // Once past the limit the magnitude is left alone, so a long run of digits cannot wrap
        // back into range.
        if (inRange)
            magnitude = magnitude * 10 + quint64(c - '0');
        inRange = inRange && magnitude <= limit;
    }
    if (pos == first || !inRange)
        return std::nullopt;
    const qint64 value = negative ? -qint64(magnitude) : qint64(magnitude);
    return DecimalNumber{qint32(value), pos};
}

std::optional<DecimalPair> scanDecimalPair(QByteArrayView text, qsizetype pos)
{
    const auto first = scanDecimal(text, pos);
    if (!first)
        return std::nullopt;
    // The second scan starts right behind the first's last digit, so "12-345" reads as 12 and -345
    // without a space.
    const auto second = scanDecimal(text, first->end);
    if (!second)
        return std::nullopt;
    return DecimalPair{first->value, second->value};
}

qsizetype skipLineRuns(QByteArrayView text, qsizetype pos)
{
    for (char c = at(text, pos); c == '\n' || c == '\r' || c == ' '; c = at(text, pos))
        ++pos;
    return pos;
}

} // namespace protocol
