#pragma once

#include "serial/port.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <functional>

// A port whose received bytes and reported queue length the test sets directly.
class FakePort : public serial::Port
{
public:
    QByteArray pending; // bytes the "device" has received
    qint64 reportExtra = 0; // added to the reported queue length
    bool queryFails = false;
    bool opened = true;
    bool refuseSettings = false;
    int lastPort = 126; // higher port numbers do not exist
    QByteArray written;
    qint64 largestRead = 0;
    std::function<void()> onQuery;
    // Told of each write, after it was logged in `written`.
    std::function<void(QByteArrayView)> onWrite;

    OpenResult open(int n) override
    {
        if (n > lastPort)
            return OpenResult::Missing;
        opened = true;
        return OpenResult::Opened;
    }
    bool readSettings(serial::LineSettings &) override { return !refuseSettings; }
    bool writeSettings(const serial::LineSettings &) override { return !refuseSettings; }
    std::optional<qint64> bytesWaiting() override
    {
        if (onQuery)
            onQuery();
        if (!opened || queryFails)
            return std::nullopt;
        return pending.size() + reportExtra;
    }
    qint64 read(char *data, qint64 maxBytes) override
    {
        const qint64 n = std::min<qint64>(maxBytes, pending.size());
        std::memcpy(data, pending.constData(), size_t(n));
        pending.remove(0, n);
        largestRead = std::max(largestRead, n);
        return n;
    }
    void write(const char *data, qint64 count) override
    {
        written.append(data, count);
        if (onWrite)
            onWrite(QByteArrayView(data, count));
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
};
