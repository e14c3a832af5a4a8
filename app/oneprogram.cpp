#include "app/oneprogram.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#ifdef QC_LOAD_HANDOFF
#include <QLibrary>
#endif

#include <cstdio>
#include <utility>

namespace app {

namespace {

// How long a start waits for another that is starting at the same moment.
constexpr int lockMs = 10000;

QString lockPath(const QString &server)
{
    return (QDir::isAbsolutePath(server) ? server : QDir::temp().filePath(server)) + QStringLiteral(".lock");
}

}

const handoff::Entry *OneProgram::loadHandOff(QString &error)
{
#ifdef QC_LOAD_HANDOFF
    static const handoff::Entry *entry = nullptr;
    if (entry)
        return entry;
    // Beside the program in the build, where the package puts it once installed.
    const QDir programs(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("libqc_handoff.so");
    const QString path = programs.exists(name) ? programs.filePath(name)
                                               : programs.filePath(QStringLiteral(QC_HANDOFF_DIR "/") + name);
    // Never unloaded: a listener lives until the program ends.
    QLibrary library(path);
    const auto get = reinterpret_cast<const handoff::Entry *(*)()>(library.resolve("qc_handoff_entry"));
    if (!get) {
        error = library.errorString();
        return nullptr;
    }
    entry = get();
    return entry;
#else
    Q_UNUSED(error);
    return qc_handoff_entry();
#endif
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

std::unique_ptr<OneProgram> OneProgram::claim(const QString &name, const QStringList &files, HandOffLoader load)
{
    std::unique_ptr<OneProgram> first(new OneProgram);
    first->m_name = name;
    const QString server = serverName(name);
    if (server.isEmpty())
        return first;
    // Two starts at once take turns, so that one of them listens and the other
    // hands over: the first keeps the lock until it listens.
    const QString lockFile = lockPath(server);
    auto lock = std::make_unique<QLockFile>(lockFile);
    if (!lock->tryLock(lockMs)) {
        // Held by another start, or a folder that this user cannot write in.
        const char *format = lock->error() == QLockFile::LockFailedError
            ? "%s: cannot tell whether it runs already (%s is locked)\n"
            : "%s: cannot tell whether it runs already (cannot write %s)\n";
        std::fprintf(stderr, format, qPrintable(name), qPrintable(QDir::toNativeSeparators(lockFile)));
        return first;
    }
#ifdef Q_OS_WIN
    const bool mayRun = true;
#else
    // A socket is a file: without one nobody listens, which is known without
    // loading the talk.
    const bool mayRun = QFileInfo::exists(server);
#endif
    if (mayRun) {
        QString error;
        const handoff::Entry *talk = load(error);
        if (!talk) {
            std::fprintf(stderr, "%s: cannot reach a program that runs already (%s); this one runs on its own\n",
                         qPrintable(name), qPrintable(error));
            return first;
        }
        switch (talk->handOver(server, files)) {
        case handoff::HandOver::Taken:
            return nullptr;
        case handoff::HandOver::NoAnswer:
            std::fprintf(stderr, "%s: the program that runs already does not answer; this one runs on its own\n",
                         qPrintable(name));
            return first;
        case handoff::HandOver::NoProgram:
            break;
        }
    }
    first->m_server = server;
    first->m_load = load;
    first->m_lock = std::move(lock);
    return first;
}

OneProgram::~OneProgram() = default;

void OneProgram::listen()
{
    // Once only; however it ends, a later start goes on from here.
    const QString server = std::exchange(m_server, QString());
    if (server.isEmpty())
        return;
    const std::unique_ptr<QLockFile> lock = std::move(m_lock);
    QString error;
    if (const handoff::Entry *talk = m_load(error))
        m_listener = talk->listen(server, [this](const QStringList &files) { handOn(files); }, error);
    if (!m_listener) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", qPrintable(m_name),
                     qPrintable(QDir::toNativeSeparators(server)), qPrintable(error));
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
