#include "files/safewrite.h"

#include <QSaveFile>

namespace files {

std::optional<QString> writeWhole(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that every failure shows in a write: QSaveFile::commit()
    // takes a failed final flush for success and replaces the file all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A short write sets no error; writing the rest again is what makes the system say why.
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size() && file.commit())
        return std::nullopt;
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
}

}
