#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

// An X server of its own with a window manager that frames and titles every window, as
// a desktop does; the offscreen platform of the other tests has neither frame nor title bar.
class Desktop
{
public:
    Desktop()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            m_missing = QStringLiteral("needs Xvfb and openbox (Debian: xvfb, openbox)");
            return;
        }
        // Xvfb picks a free display and writes its number once it takes connections.
        m_server.start(xvfb,
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n')) {
            m_failure
                = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return;
        }
        m_display = ':' + number.trimmed();
        // Openbox runs its start-up command once it manages the screen.
        const QString ready = m_dir.filePath(QStringLiteral("ready"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        m_manager.setProcessEnvironment(env);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        m_manager.start(openbox, {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(ready) && !deadline.hasExpired() && m_manager.state() != QProcess::NotRunning)
            m_manager.waitForFinished(50);
        if (!QFile::exists(ready))
            m_failure = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(m_manager.readAll());
    }

    ~Desktop()
    {
        for (QProcess *p : {&m_manager, &m_server}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished();
        }
    }

    bool running() const { return m_missing.isEmpty() && m_failure.isEmpty(); }
    // Why there is no desktop: what is not installed, or what went wrong.
    QString missing() const { return m_missing; }
    QString failure() const { return m_failure; }
    QByteArray display() const { return m_display; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_manager;
    QByteArray m_display;
    QString m_missing;
    QString m_failure;
};
