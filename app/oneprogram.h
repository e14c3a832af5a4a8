#pragma once

#include "app/handoff.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace app {

// One program open per user: the first start listens on a local socket, and a
// later start hands it the record files of its command line and ends. The
// program and the demo listen under names of their own, so that neither takes
// the other's files. What they say to each other is in `handoff.h`.
class OneProgram
{
public:
    // Finds the talk between starts; null, with `error` set, where it cannot.
    using HandOffLoader = const handoff::Entry *(*)(QString &error);
    // The program's own: on Linux the library beside the program or where the
    // package installs it, loaded on the first call.
    static const handoff::Entry *loadHandOff(QString &error);

    // Where a start of `name` by this user listens: a socket in the user's
    // runtime folder ($XDG_RUNTIME_DIR) on Linux, a named pipe that carries the
    // user's name on Windows. Empty when there is no such place.
    static QString serverName(const QString &name);

    // Hands `files` (as the command line names them, relative to the current
    // folder) to the start of `name` that runs already and returns null once it
    // has taken them. Otherwise this start is the first: it listens once
    // `listen` is called, and until then a later start waits for it.
    static std::unique_ptr<OneProgram> claim(const QString &name, const QStringList &files,
                                             HandOffLoader load = loadHandOff);
    ~OneProgram();

    // Listens under the name, in place of a socket that a crashed start left
    // behind; where it cannot, the program runs without listening. Called once
    // the main window is on the screen: the talk is loaded only then.
    void listen();
    bool isListening() const { return m_listener != nullptr; }

    // Takes what later starts hand over, each start's files in their order (an
    // empty list from a start without files); what came before is passed at
    // once. Null: kept until a receiver is set.
    void setReceiver(std::function<void(const QStringList &)> receiver);

private:
    OneProgram() = default;
    void handOn(const QStringList &files);

    QString m_name;
    QString m_server;
    HandOffLoader m_load = nullptr;
    // Held from the claim until this start listens.
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<handoff::Listener> m_listener;
    std::function<void(const QStringList &)> m_receiver;
    QList<QStringList> m_waiting;
};

}
