#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The talk between starts of the program over Qt's local socket. It stands on
// Qt Network, which the program loads only when it talks: on Linux this is a
// library of its own that `OneProgram` loads by name (loaded with the program,
// Qt Network and what it stands on slowed the first paint); on Windows it is
// part of the program.
//
// What a later start sends: "QuorvanColor open" and each file's absolute path
// in UTF-8, every one of them ended by a NUL byte, then one more NUL. The first
// start takes nothing else: a message that is larger than 1 MiB, that names a
// path that is not absolute or not UTF-8, or that does not end within 5 s is
// dropped, and the connection with it.
namespace app::handoff {

// The largest message taken, and how long a start has to send it.
constexpr qsizetype maxMessage = 1 << 20;
constexpr int messageMs = 5000;

enum class HandOver { Taken, NoProgram, NoAnswer };

// A start that listens; it stops when destroyed.
class Listener
{
public:
    virtual ~Listener() = default;
};

struct Entry
{
    // Hands `files` (as the command line names them, relative to the current
    // folder) to the start listening under `server`.
    HandOver (*handOver)(const QString &server, const QStringList &files);
    // Listens under `server`, in place of a socket that a crashed start left
    // behind, and passes each later start's files to `take` from the event
    // loop, outside the socket's signals. Null, with `error` set, where it cannot.
    std::unique_ptr<Listener> (*listen)(const QString &server, std::function<void(const QStringList &)> take,
                                        QString &error);
};

}

// The one symbol that the library exports.
#ifdef QC_HANDOFF_LIBRARY
extern "C" Q_DECL_EXPORT const app::handoff::Entry *qc_handoff_entry();
#else
extern "C" const app::handoff::Entry *qc_handoff_entry();
#endif
