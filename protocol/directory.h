#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace protocol {

inline constexpr char DirectoryCommand[] = "MS?";
inline constexpr int DirectoryLength = 405;
inline constexpr int MemoryPositions = 100;

// The entries of a directory, read in order up to the first that holds no number.
struct DirectoryEntries
{
    // The occupied memory positions in ascending order, as far as the entries were read.
    QList<int> occupied;
    // False when an entry holds no number or the text ends before one.
    bool complete = false;
};
DirectoryEntries readDirectoryEntries(QByteArrayView response);

// The occupied memory positions in ascending order, or nothing when an entry
// holds no number or the text ends before one.
std::optional<QList<int>> parseDirectory(QByteArrayView response);

// The list text of a memory position: "%02d".
QString directoryEntryText(int position);

// The memory number of a list entry, read as "%d" reads it ("07" gives 7);
// nothing when the text holds no number or one outside 32 bits.
std::optional<int> memoryNumber(QStringView entryText);

} // namespace protocol
