#include "app/oneprogram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <cstdio>

namespace app {

namespace {

const QByteArray greeting = QByteArrayLiteral("QuorvanColor open");
// A local connection is made at once when someone listens; the wait for the
// answer covers a running program that is busy for a moment.
constexpr int connectMs = 1000;
constexpr int answerMs = 10000;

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
    const qsizetype end = bytes.indexOf(QByteArrayView("\0\0", 2));
    if (end < 0)
        return Read::Incomplete;
    if (end + 2 != bytes.size())
        return Read::Bad;
    const QList<QByteArray> entries = bytes.first(end).split('\0');
    if (entries.first() != greeting)
        return Read::Bad;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(entries[i]);
        if (utf8.hasError() || !QDir::isAbsolutePath(path))
            return Read::Bad;
        files << path;
    }
    return Read::Files;
}

enum class HandOver { Taken, NoProgram, NoAnswer };

HandOver handOver(const QString &server, const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(connectMs))
        return HandOver::NoProgram;
    socket.write(message(files));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(answerMs))
            return HandOver::NoAnswer;
    }
    // The running program closes the connection once it has the files.
    if (socket.state() != QLocalSocket::UnconnectedState && !socket.waitForDisconnected(answerMs))
        return HandOver::NoAnswer;
    return HandOver::Taken;
}

QString lockPath(const QString &server)
{
    return (QDir::isAbsolutePath(server) ? server : QDir::temp().filePath(server)) + QStringLiteral(".lock");
}

}

QString OneProgram::serverName(const QString &name)
{
#ifdef Q_OS_WIN
    // Pipe names are seen by every session of the machine.
    const QByteArray user = qgetenv("USERDOMAIN") + '\\' + qgetenv("USERNAME");
    return name + u'-'
        + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha256).toHex().left(16));
#else
    // The user's own folder, which lasts no longer than the user's session.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath(name + QStringLiteral(".socket"));
#endif
}

std::unique_ptr<OneProgram> OneProgram::claim(const QString &name, const QStringList &files)
{
    std::unique_ptr<OneProgram> first(new OneProgram);
    const QString server = serverName(name);
    if (server.isEmpty())
        return first;
    // Two starts at once take turns, so that one of them listens and the other hands over.
    QLockFile lock(lockPath(server));
    if (!lock.tryLock(answerMs)) {
        std::fprintf(stderr, "%s: cannot tell whether it runs already (%s is locked)\n", qPrintable(name),
                     qPrintable(QDir::toNativeSeparators(lockPath(server))));
        return first;
    }
    switch (handOver(server, files)) {
    case HandOver::Taken:
        return nullptr;
    case HandOver::NoAnswer:
        std::fprintf(stderr, "%s: the program that runs already does not answer; this one runs on its own\n",
                     qPrintable(name));
        return first;
    case HandOver::NoProgram:
        break;
    }
    if (!first->listen(server)) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", qPrintable(name),
                     qPrintable(QDir::toNativeSeparators(server)), qPrintable(first->m_server.errorString()));
    }
    return first;
}

bool OneProgram::listen(const QString &server)
{
    // Nobody answered, so a socket of that name is a crashed start's.
    QLocalServer::removeServer(server);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &OneProgram::takeConnections);
    return m_server.listen(server);
}

void OneProgram::takeConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(messageMs, socket, [socket] { socket->abort(); });
        const auto read = [this, socket] {
            if (socket->bytesAvailable() > maxMessage) {
                socket->abort();
                return;
            }
            QStringList files;
            switch (readMessage(socket->peek(socket->bytesAvailable()), files)) {
            case Read::Incomplete:
                return;
            case Read::Files:
                socket->disconnectFromServer();
                // Outside the socket's signal: the receiver may show a box.
                QMetaObject::invokeMethod(this, [this, files] { handOn(files); }, Qt::QueuedConnection);
                return;
            case Read::Bad:
                socket->abort();
                return;
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}

void OneProgram::setReceiver(std::function<void(const QStringList &)> receiver)
{
    m_receiver = std::move(receiver);
    while (m_receiver && !m_waiting.isEmpty())
        m_receiver(m_waiting.takeFirst());
}

void OneProgram::handOn(const QStringList &files)
{
    if (m_receiver)
        m_receiver(files);
    else
        m_waiting << files;
}

}
