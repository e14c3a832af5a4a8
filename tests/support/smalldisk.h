#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A tmpfs of its own at a temporary folder, for what a full disk does to the
// program's files. Mounting needs root; reason() says why it failed otherwise.
class SmallDisk
{
public:
    // Options as for mount -t tmpfs -o, such as "size=64k"; `flags` as mount(2) takes them,
    // such as MS_RDONLY.
    explicit SmallDisk(const QByteArray &options, unsigned long flags = 0)
    {
        if (!m_dir.isValid())
            m_reason = m_dir.errorString();
        else if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", flags, options.constData())
                 != 0)
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
        else
            m_mounted = true;
    }

    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes all the space left with the file `name`, then gives `free` bytes of
    // it back; false when the disk did not fill up.
    bool fill(const QString &name, qint64 free = 0) const
    {
        QFile filler(filePath(name));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {}
        const bool full = filler.error() == QFileDevice::ResourceError;
        filler.close();
        return full && filler.resize(qMax<qint64>(0, filler.size() - free));
    }

    QStringList entries() const
    {
        return QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
