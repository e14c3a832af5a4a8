/*
 * Runs each fuzz input through protocol::parseDirectory and aborts if the result differs from an
 * sscanf reading of the same bytes, or if a listed position does not survive conversion to its
 * entry text and back.
 */
#include "protocol/directory.h"
#include "reference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The directory as sscanf reads it from the zero-terminated text.
std::optional<QList<int>> referenceDirectory(const std::string &text)
{
    QList<int> occupied;
    for (int i = 0; i < protocol::MemoryPositions; ++i) {
        // Entries start every four characters from offset 2, so position 3 is read at 14.
        const std::size_t pos = 2 + 4 * i;
        unsigned int value = 0;
        if (pos > text.size() || std::sscanf(text.c_str() + pos, "%x", &value) != 1)
            return std::nullopt;
        // As int, values from 80000000 hex up turn negative and count as unoccupied, like zero.
        if (int(value) > 0)
            occupied.append(i);
    }
    return occupied;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 10000)
        return -1;
    const reference::ExactCopy exact(data, size);
    const auto result = protocol::parseDirectory(exact.view());

    if (result != referenceDirectory(exact.text()))
        std::abort();
    if (result) {
        for (int position : *result) {
            if (protocol::memoryNumber(protocol::directoryEntryText(position)) != position)
                std::abort();
        }
    }
    return 0;
}
