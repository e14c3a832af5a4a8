/*
 * Turns a directory response into the list of occupied memory positions, and converts positions to
 * list text and back.
 */
#include "protocol/directory.h"

#include "protocol/scan.h"

namespace protocol {

DirectoryEntries readDirectoryEntries(QByteArrayView response)
{
    DirectoryEntries entries;
    for (int i = 0; i < MemoryPositions; ++i) {
        // Entries stand four characters apart from offset 2: position 3 is scanned at offset 14.
        const auto value = scanHex(response, 2 + 4 * i);
        if (!value)
            return entries;
        // An entry with the top bit set reads as negative and, like zero, is left out.
        if (qint32(*value) > 0)
            entries.occupied.append(i);
    }
    entries.complete = true;
    return entries;
}

std::optional<QList<int>> parseDirectory(QByteArrayView response)
{
    DirectoryEntries entries = readDirectoryEntries(response);
    if (!entries.complete)
        return std::nullopt;
    return std::move(entries.occupied);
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
