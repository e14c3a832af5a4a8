#pragma once

// Windows test programs (tests/win32/) run under Wine, each test in a Wine
// prefix of its own: a copy of the template the "wine_prefix" fixture made,
// hard-linked so that it costs no disk, with no COM port but those the test
// maps. Wine's mount manager is turned off, so that it neither assigns this
// machine's own serial devices to COM numbers nor rewrites the mapping.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifndef QC_WINE64
#error "QC_WINE64 (the wine64 loader), QC_WINESERVER, QC_WINE_TEMPLATE and QC_WIN32_BIN name the Wine set-up"
#endif

namespace winetest {

// A Windows test program of tests/win32/.
inline QString program(const QString &name)
{
    return QStringLiteral(QC_WIN32_BIN "/") + name + QStringLiteral(".exe");
}

// What Windows programs under Wine call a file of this machine.
inline QString windowsPath(const QString &unixPath)
{
    return QStringLiteral("Z:") + QDir::cleanPath(unixPath).replace(u'/', u'\\');
}

class Prefix
{
public:
    Prefix()
        : m_dir(QStringLiteral(QC_WINE_TEMPLATE "-XXXXXX"))
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no room for a Wine prefix beside ") + QStringLiteral(QC_WINE_TEMPLATE);
            return;
        }
        if (!QFile::exists(QStringLiteral(QC_WINE_TEMPLATE "/system.reg"))) {
            m_error = QStringLiteral("no template Wine prefix at " QC_WINE_TEMPLATE " (the wine_prefix fixture)");
            return;
        }
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-al"), QStringLiteral(QC_WINE_TEMPLATE "/."), m_dir.path()});
        if (!copy.waitForFinished(60000) || copy.exitCode() != 0) {
            m_error = QStringLiteral("cannot copy the template Wine prefix: ")
                + QString::fromLocal8Bit(copy.readAllStandardError());
            return;
        }
        // The registry is rewritten in place by the server: a copy of its own.
        for (const char *hive : {"system.reg", "user.reg", "userdef.reg"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(hive));
            const QString own = path + QStringLiteral(".own");
            if (QFile::exists(path) && !(QFile::copy(path, own) && QFile::remove(path) && QFile::rename(own, path))) {
                m_error = QStringLiteral("cannot copy ") + path;
                return;
            }
        }
        QDir devices(m_dir.filePath(QStringLiteral("dosdevices")));
        for (const QString &name : devices.entryList({QStringLiteral("com*")}, QDir::System | QDir::Files))
            devices.remove(name);
    }

    ~Prefix()
    {
        if (m_error.isEmpty()) {
            QProcess kill;
            kill.setProcessEnvironment(environment());
            kill.start(QStringLiteral(QC_WINESERVER), {QStringLiteral("-k")});
            kill.waitForFinished(10000);
        }
    }

    Prefix(const Prefix &) = delete;
    Prefix &operator=(const Prefix &) = delete;

    // Empty when the prefix can be used; else why not.
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

    // COMn is `device` from now on (a pseudo-terminal, a plain file, a path to nothing).
    bool mapPort(int n, const QString &device)
    {
        const QString link = m_dir.filePath(QStringLiteral("dosdevices/com%1").arg(n));
        QFile::remove(link);
        return QFile::link(device, link);
    }
    void unmapPort(int n) { QFile::remove(m_dir.filePath(QStringLiteral("dosdevices/com%1").arg(n))); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), m_dir.path());
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mountmgr.sys=d"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Starts a test program; what Wine itself says goes nowhere.
    void start(QProcess &process, const QString &name, const QStringList &arguments = {}) const
    {
        process.setProcessEnvironment(environment());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(QC_WINE64), QStringList{program(name)} + arguments);
    }

    struct Result
    {
        bool finished = false;
        int exitCode = -1;
        QByteArray output;
    };
    // Runs a test program to its end, with `input` on its standard input.
    Result run(const QString &name, const QStringList &arguments = {}, int timeoutMs = 60000,
               const QByteArray &input = {}) const
    {
        QProcess process;
        start(process, name, arguments);
        Result result;
        if (!process.waitForStarted(timeoutMs))
            return result;
        process.write(input);
        process.closeWriteChannel();
        result.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
        if (!result.finished)
            process.kill();
        result.exitCode = process.exitCode();
        result.output = process.readAllStandardOutput();
        return result;
    }

private:
    QTemporaryDir m_dir;
    QString m_error;
};

}
