#pragma once

// The program's Win32 port, running under Wine in tests/win32/portserver.exe,
// behind the port interface: the search, the receive tick and the exchanges
// of the program run on it as they run on QSerialPort.

#include "serial/port.h"
#include "support/wine.h"

#include <QProcess>

class WinePort : public serial::Port
{
public:
    explicit WinePort(const winetest::Prefix &prefix)
    {
        prefix.start(m_server, QStringLiteral("portserver"));
        m_server.waitForStarted(30000);
        // Wine takes up to a second or two to come up in a fresh prefix; one
        // answered request here keeps that out of whatever the test times.
        request("close");
    }
    ~WinePort() override
    {
        request("quit", false);
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }
    WinePort(const WinePort &) = delete;
    WinePort &operator=(const WinePort &) = delete;

    // One request and its answer, without the trailing port state; empty when
    // the server is gone.
    QByteArray request(const QByteArray &line, bool answered = true)
    {
        if (m_server.state() != QProcess::Running)
            return {};
        m_server.write(line + '\n');
        if (!answered)
            return {};
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(30000)) {
                m_open = false;
                return {};
            }
        }
        QByteArray answer = m_server.readLine().trimmed();
        const qsizetype state = answer.lastIndexOf(" open=");
        if (state >= 0) {
            m_open = answer.endsWith('1');
            answer.truncate(state);
        }
        return answer;
    }

    OpenResult open(int portNumber) override
    {
        const QByteArray answer = request("open " + QByteArray::number(portNumber));
        if (answer == "opened")
            return OpenResult::Opened;
        if (answer == "missing")
            return OpenResult::Missing;
        if (answer == "busy")
            return OpenResult::Busy;
        return OpenResult::Failed;
    }
    bool readSettings(serial::LineSettings &settings) override
    {
        const QList<QByteArray> f = request("readline").split(' ');
        if (f.size() != 8 || f[0] != "ok")
            return false;
        settings.baudRate = f[1].toInt();
        settings.dataBits = static_cast<serial::DataBits>(f[2].toUInt());
        settings.parity = static_cast<serial::Parity>(f[3].toUInt());
        settings.stopBits = static_cast<serial::StopBits>(f[4].toUInt());
        settings.flowControl = static_cast<serial::FlowControl>(f[5].toUInt());
        settings.dataTerminalReady = f[6] == "1";
        settings.requestToSend = f[7] == "1";
        return true;
    }
    bool writeSettings(const serial::LineSettings &s) override
    {
        const QByteArray fields = QByteArray::number(s.baudRate) + ' ' + QByteArray::number(int(s.dataBits)) + ' '
            + QByteArray::number(int(s.parity)) + ' ' + QByteArray::number(int(s.stopBits)) + ' '
            + QByteArray::number(int(s.flowControl)) + ' ' + QByteArray::number(int(s.dataTerminalReady)) + ' '
            + QByteArray::number(int(s.requestToSend));
        return request("writeline " + fields) == "ok";
    }
    std::optional<qint64> bytesWaiting() override
    {
        const QByteArray answer = request("waiting");
        if (!answer.startsWith("ok "))
            return std::nullopt;
        return answer.mid(3).toLongLong();
    }
    qint64 read(char *data, qint64 maxBytes) override
    {
        const QByteArray answer = request("read " + QByteArray::number(maxBytes));
        if (!answer.startsWith("ok"))
            return 0;
        const QByteArray bytes = QByteArray::fromHex(answer.mid(3));
        const qint64 n = std::min<qint64>(bytes.size(), maxBytes);
        std::copy_n(bytes.constData(), n, data);
        return n;
    }
    void write(const char *data, qint64 count) override { request("write " + QByteArray(data, count).toHex()); }
    void close() override { request("close"); }
    bool isOpen() const override { return m_open; }

private:
    QProcess m_server;
    bool m_open = false;
};
