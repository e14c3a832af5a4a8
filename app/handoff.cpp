/*
 * Carries the files of a later start to the one that already runs, over a local socket. The
 * sending side, handOver, blocks: it connects, writes one message and waits for the connection to
 * close, which is the only answer there is. The receiving side, LocalListener, works from the
 * event loop, gathers bytes until readMessage finds a whole message, then closes the connection
 * and queues the files for the callback. Both functions are reached through one constant table,
 * whose address qc_handoff_entry returns.
 */
#include "app/handoff.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

namespace app::handoff {

namespace {

const QByteArray greeting = QByteArrayLiteral("QuorvanColor open");
// A local connection is made at once when someone listens; the wait for the
// answer covers a running program that is busy for a moment.
constexpr int connectMs = 1000;
constexpr int answerMs = 10000;

// Paths are made absolute here, in the sender, because the receiving process may have another
// current folder.
QByteArray message(const QStringList &files)
{
    QByteArray bytes = greeting + '\0';
    for (const QString &file : files)
        bytes += QFileInfo(file).absoluteFilePath().toUtf8() + '\0';
    return bytes + '\0';
}

enum class Read { Incomplete, Files, Bad };

// What a message names, once it is whole.
Read readMessage(const QByteArray &bytes, QStringList &files)
{
    // The first double NUL ends the message. For the single file /a the greeting fills bytes 0 to
    // 16, its NUL is 17, the path 18 and 19, and the NULs 20 and 21: end is 20, and 20 + 2 equals
    // the size of 22. With no files, end is 17 and the list stays empty.
    const qsizetype end = bytes.indexOf(QByteArrayView("\0\0", 2));
    if (end < 0)
        return Read::Incomplete;
    if (end + 2 != bytes.size())
        return Read::Bad;
    const QList<QByteArray> entries = bytes.first(end).split('\0');
    if (entries.first() != greeting)
        return Read::Bad;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        // Stateless makes a sequence cut off at the end of a path an error, not something held for
        // more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(entries[i]);
        if (utf8.hasError() || !QDir::isAbsolutePath(path))
            return Read::Bad;
        files << path;
    }
    return Read::Files;
}

HandOver handOver(const QString &server, const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(connectMs))
        return HandOver::NoProgram;
    socket.write(message(files));
    // The limit applies to each wait, not to the whole message.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(answerMs))
            return HandOver::NoAnswer;
    }
    // The running program closes the connection once it has the files.
    if (socket.state() != QLocalSocket::UnconnectedState && !socket.waitForDisconnected(answerMs))
        return HandOver::NoAnswer;
    return HandOver::Taken;
}

class LocalListener
    : public QObject
    , public Listener
{
public:
    explicit LocalListener(std::function<void(const QStringList &)> take)
        : m_take(std::move(take))
    {}

    bool listen(const QString &server, QString &error)
    {
        // Nobody answered, so a socket of that name is a crashed start's.
        QLocalServer::removeServer(server);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&m_server, &QLocalServer::newConnection, this, &LocalListener::takeConnections);
        if (m_server.listen(server))
            return true;
        error = m_server.errorString();
        return false;
    }

private:
    void takeConnections()
    {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // With the socket as context, the timer does nothing once the socket is deleted.
            QTimer::singleShot(messageMs, socket, [socket] { socket->abort(); });
            const auto read = [this, socket] {
                if (socket->bytesAvailable() > maxMessage) {
                    socket->abort();
                    return;
                }
                QStringList files;
                // Peeking leaves the bytes in the socket, so each call sees the message from its
                // start.
                switch (readMessage(socket->peek(socket->bytesAvailable()), files)) {
                case Read::Incomplete:
                    return;
                case Read::Files:
                    socket->disconnectFromServer();
                    // Outside the socket's signal: the receiver may show a box.
                    QMetaObject::invokeMethod(this, [this, files] { m_take(files); }, Qt::QueuedConnection);
                    return;
                case Read::Bad:
                    socket->abort();
                    return;
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            // Bytes that came before readyRead was connected raise no further signal, so they are
            // read here.
            read();
        }
    }

    QLocalServer m_server;
    std::function<void(const QStringList &)> m_take;
};

std::unique_ptr<Listener> listen(const QString &server, std::function<void(const QStringList &)> take, QString &error)
{
    auto listener = std::make_unique<LocalListener>(std::move(take));
    if (!listener->listen(server, error))
        return nullptr;
    return listener;
}

const Entry entry{handOver, listen};

}

}

const app::handoff::Entry *qc_handoff_entry()
{
    return &app::handoff::entry;
}
