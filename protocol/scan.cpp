/*
 * Reads hexadecimal and decimal numbers out of text that need not end in a zero byte. Every
 * character is fetched through charAt(), which answers '\0' outside the view, and no loop here
 * accepts '\0', so each scan stops by itself at the end or at an embedded zero. scanDecimal()
 * hands back where it stopped, which lets scanDecimalPair() start its second number there.
 */
#include "protocol/scan.h"

#include <limits>

namespace protocol {

char charAt(QByteArrayView text, qsizetype pos)
{
    return pos >= 0 && pos < text.size() ? text[pos] : '\0';
}

namespace {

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
    while (isCSpace(charAt(text, pos)))
        ++pos;
    return pos;
}

} // namespace

bool isHexDigit(char c)
{
    return hexDigit(c) >= 0;
}

std::optional<quint32> scanHex(QByteArrayView text, qsizetype pos)
{
    pos = skipSpace(text, pos);
    bool negative = false;
    if (charAt(text, pos) == '+' || charAt(text, pos) == '-') {
        negative = charAt(text, pos) == '-';
        ++pos;
    }
    bool haveDigit = false;
    if (charAt(text, pos) == '0') {
        haveDigit = true;
        ++pos;
        // The leading zero already counts as a digit, so "0x" with no digit after it reads as 0,
        // not as no number.
        if (charAt(text, pos) == 'x' || charAt(text, pos) == 'X')
            ++pos;
    }
    quint64 magnitude = 0;
    bool overflow = false;
    for (int digit; (digit = hexDigit(charAt(text, pos))) >= 0; ++pos) {
        haveDigit = true;
        // Another shift would lose set bits at the top. Later digits are still stepped over, but
        // the result is settled.
        if (magnitude > std::numeric_limits<quint64>::max() >> 4)
            overflow = true;
        else
            magnitude = magnitude << 4 | quint64(digit);
    }
    if (!haveDigit)
        return std::nullopt;
    // The sign applies in 64 bits, before the cut to 32: "-1" gives 0xFFFFFFFF. An overflowing
    // number gives the same, whatever its sign.
    const quint64 value = overflow ? std::numeric_limits<quint64>::max() : (negative ? 0 - magnitude : magnitude);
    return quint32(value);
}

std::optional<DecimalNumber> scanDecimal(QByteArrayView text, qsizetype pos)
{
    pos = skipSpace(text, pos);
    bool negative = false;
    if (charAt(text, pos) == '+' || charAt(text, pos) == '-') {
        negative = charAt(text, pos) == '-';
        ++pos;
    }
    // The negative side reaches one further: "-2147483648" is read, "2147483648" is not.
    const quint64 limit = negative ? quint64(1) << 31 : (quint64(1) << 31) - 1;
    quint64 magnitude = 0;
    bool inRange = true;
    const qsizetype first = pos;
    for (char c; (c = charAt(text, pos)) >= '0' && c <= '9'; ++pos) {
        if (inRange)
            magnitude = magnitude * 10 + quint64(c - '0');
        // Once out of range the sum stops growing, so no run of digits, however long, can wrap
        // back into range.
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
    // No separator is required: "12-5" gives 12 and -5.
    const auto second = scanDecimal(text, first->end);
    if (!second)
        return std::nullopt;
    return DecimalPair{first->value, second->value};
}

qsizetype skipLineRuns(QByteArrayView text, qsizetype pos)
{
    for (char c = charAt(text, pos); c == '\n' || c == '\r' || c == ' '; c = charAt(text, pos))
        ++pos;
    return pos;
}

} // namespace protocol
