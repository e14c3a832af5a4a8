#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#ifdef Q_OS_WIN
#include <QTemporaryDir>
#include <QThread>

#include <windows.h>
#endif

// The programs that read back what the tests write (poppler, openpyxl's python3,
// librsvg, xmllint) are the Linux system's own, for the Windows tests under Wine
// too: Wine runs a Unix program that a Windows program starts, hands it the
// arguments unchanged, and so takes the files it is to read by their Unix paths.

// A reader by its name or its absolute path on the Linux system; empty where it
// is not installed.
inline QString readerProgram(const QString &name)
{
#ifdef Q_OS_WIN
    const QStringList candidates = QDir::isAbsolutePath(name)
        ? QStringList{name}
        : QStringList{"/usr/local/bin/" + name, "/usr/bin/" + name, "/bin/" + name};
    // Wine's drive Z: is the Linux system's root.
    for (const QString &candidate : candidates) {
        if (QFileInfo(QStringLiteral("Z:") + candidate).isFile())
            return candidate;
    }
    return {};
#else
    return QDir::isAbsolutePath(name) ? name : QStandardPaths::findExecutable(name);
#endif
}

// A file as a reader names it.
inline QString readerPath(const QString &path)
{
#ifdef Q_OS_WIN
    // Wine's own export, the inverse of its drive mapping; the name is on the process heap.
    using UnixName = char *(__cdecl *)(const wchar_t *);
    static const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!unixName)
        qFatal("the readers are Linux programs: these tests run under Wine only");
    const std::wstring windowsName = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    char *name = unixName(windowsName.c_str());
    if (!name)
        qFatal("Wine has no Unix name for %s", qPrintable(path));
    const QString result = QString::fromLocal8Bit(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
#else
    return path;
#endif
}

struct ReaderRun
{
    // -1 when the reader did not end in time.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a reader (readerProgram's) to its end.
inline ReaderRun runReader(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    ReaderRun run;
#ifdef Q_OS_WIN
    // Wine does not wait for a Unix program it starts, nor keeps its exit status:
    // a shell writes the reader's output and status to files, the status last.
    QTemporaryDir dir;
    const QString base = readerPath(dir.path()) + QStringLiteral("/run");
    const bool started = QProcess::startDetached(
        QStringLiteral("Z:/bin/sh"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("out=$1; shift; \"$@\" >\"$out.out\" 2>\"$out.err\"; "
                                   "echo $? >\"$out.part\"; mv \"$out.part\" \"$out.status\""),
                    QStringLiteral("sh"), base, program}
            + arguments);
    if (!started)
        return run;
    const QString status = dir.filePath(QStringLiteral("run.status"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(status) && !deadline.hasExpired())
        QThread::msleep(20);
    const auto contents = [&](const char *suffix) {
        QFile file(dir.filePath(QStringLiteral("run.") + QLatin1String(suffix)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (QFile::exists(status))
        run.exitCode = contents("status").trimmed().toInt();
    run.out = contents("out");
    run.err = contents("err");
#else
    QProcess process;
    process.start(program, arguments);
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
#endif
    return run;
}
