#include "protocol/directory.h"

#include "protocol/scan.h"

namespace protocol {

std::optional<QList<int>> parseDirectory(QByteArrayView response)
{
    QList<int> occupied;
    for (int i = 0; i < MemoryPositions; ++i) {
        const auto value = scanHex(response, 2 + 4 * i);
        if (!value)
            return std::nullopt;
        if (qint32(*value) > 0)
            occupied.append(i);
    }
    return occupied;
}

QString directoryEntryText(int position)
{
    return QString::asprintf("%02d", position);
}

std::optional<int> memoryNumber(QStringView entryText)
{
    const QByteArray text = entryText.toLatin1();
    const auto number = scanDecimal(text, 0);
    if (!number)
        return std::nullopt;
    return number->value;
}

} // namespace protocol
