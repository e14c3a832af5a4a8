#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace app {

// One program open per user: the first start listens on a local socket, and a
// later start hands it the record files of its command line and ends. The
// program and the demo listen under names of their own, so that neither takes
// the other's files.
//
// What a later start sends: "QuorvanColor open" and each file's absolute path
// in UTF-8, every one of them ended by a NUL byte, then one more NUL. The first
// start takes nothing else: a message that is larger than 1 MiB, that names a
// path that is not absolute or not UTF-8, or that does not end within 5 s is
// dropped, and the connection with it.
class OneProgram : public QObject
{
    Q_OBJECT
public:
    // The largest message taken, and how long a start has to send it.
    static constexpr qsizetype maxMessage = 1 << 20;
    static constexpr int messageMs = 5000;

    // Where a start of `name` by this user listens: a socket in the user's
    // runtime folder ($XDG_RUNTIME_DIR) on Linux, a named pipe that carries the
    // user's name on Windows. Empty when there is no such place.
    static QString serverName(const QString &name);

    // Hands `files` (as the command line names them, relative to the current
    // folder) to the start of `name` that runs already and returns null once it
    // has taken them. Otherwise this start listens under the name, in place of
    // a socket that a crashed start left behind; where it cannot, it runs
    // without listening.
    static std::unique_ptr<OneProgram> claim(const QString &name, const QStringList &files);

    bool isListening() const { return m_server.isListening(); }

    // Takes what later starts hand over, each start's files in their order (an
    // empty list from a start without files); what came before is passed at
    // once. Null: kept until a receiver is set.
    void setReceiver(std::function<void(const QStringList &)> receiver);

private:
    OneProgram() = default;
    bool listen(const QString &server);
    void takeConnections();
    void handOn(const QStringList &files);

    QLocalServer m_server;
    std::function<void(const QStringList &)> m_receiver;
    QList<QStringList> m_waiting;
};

}
