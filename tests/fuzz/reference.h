#pragma once

#include "protocol/record.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// The record scans done the way the instrument's text was always read: sscanf
// on the zero-terminated text, the cursor stepping over line ends itself. The
// only additions are the rules the decoders add: stop where the cursor has left
// the text, and refuse point values beyond 32 bits (so the TV "%ld %d" is read
// as "%ld %ld" here, which keeps such a value visible instead of truncated).
namespace reference {

inline std::size_t skipLineRuns(const std::string &text, std::size_t cursor)
{
    while (text[cursor] == '\n' || text[cursor] == '\r' || text[cursor] == ' ')
        ++cursor;
    return cursor;
}

inline std::optional<protocol::MemoryHeader> scanHeader(const std::string &text)
{
    protocol::MemoryHeader header{};
    std::size_t cursor = protocol::HeaderStart;
    for (quint8 &byte : header) {
        if (cursor > text.size())
            return std::nullopt;
        cursor = skipLineRuns(text, cursor);
        unsigned int value = 0;
        if (std::sscanf(text.c_str() + cursor, "%x", &value) != 1)
            return std::nullopt;
        byte = quint8(value);
        cursor += 3;
    }
    return header;
}

inline std::optional<protocol::RawPoints> scanPoints(const std::string &text)
{
    protocol::RawPoints points{};
    std::size_t cursor = protocol::PointsStart;
    for (protocol::RawPoint &point : points) {
        if (cursor > text.size())
            return std::nullopt;
        cursor = skipLineRuns(text, cursor);
        long first = 0;
        long second = 0;
        if (std::sscanf(text.c_str() + cursor, "%ld %ld", &first, &second) != 2)
            return std::nullopt;
        if (first < INT_MIN || first > INT_MAX || second < INT_MIN || second > INT_MAX)
            return std::nullopt;
        point = {qint32(first), qint32(second)};
        cursor += 10;
    }
    return points;
}

inline bool samePoints(const protocol::RawPoints &a, const protocol::RawPoints &b)
{
    for (int i = 0; i < protocol::PointCount; ++i) {
        if (a[i].first != b[i].first || a[i].second != b[i].second)
            return false;
    }
    return true;
}

// The fuzz input in a heap block of exactly its size, so that
// AddressSanitizer sees any read past its end.
class ExactCopy
{
public:
    ExactCopy(const uint8_t *data, size_t size)
        : m_data(new char[size])
        , m_size(size)
    {
        if (size > 0)
            std::memcpy(m_data.get(), data, size);
    }
    QByteArrayView view() const { return QByteArrayView(m_data.get(), qsizetype(m_size)); }
    std::string text() const { return std::string(m_data.get(), m_size); }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size;
};

// One fuzz input through a record decoder: the scans must agree with the
// reference, the record must decode exactly when both scans succeed, and
// `check` sees every decoded record. Returns what libFuzzer expects.
template<typename Decode, typename Check>
int fuzzRecord(const uint8_t *data, size_t size, Decode decode, Check check)
{
    if (size > 10000)
        return -1;
    const ExactCopy exact(data, size);
    const QByteArrayView view = exact.view();
    const std::string text = exact.text();

    const auto header = protocol::scanHeader(view);
    if (header != scanHeader(text))
        std::abort();
    const auto points = protocol::scanPoints(view);
    const auto expectedPoints = scanPoints(text);
    if (points.has_value() != expectedPoints.has_value() || (points && !samePoints(*points, *expectedPoints)))
        std::abort();

    const auto record = decode(view);
    if (record.has_value() != (header && points))
        std::abort();
    if (record)
        check(*record);
    return 0;
}

} // namespace reference
