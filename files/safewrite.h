#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace files {

// Writes `bytes` to `path` whole or not at all: on any failure a file that was
// there keeps its old content and nothing else is left behind. Nothing when
// the file was written, else the system's reason, such as "No space left on device".
std::optional<QString> writeWhole(const QString &path, QByteArrayView bytes);

}
