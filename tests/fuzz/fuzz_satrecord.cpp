#include "reference.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return reference::fuzzRecord(data, size, protocol::decodeSatRecord, [](const protocol::SatRecord &record) {
        // The texts are made for the sanitizers' sake: any field value must format.
        protocol::satCaption(7, record);
        protocol::satReadouts(record);
        for (int i = 0; i < protocol::PointCount; ++i) {
            if (!(record.LevelValues[i] <= 80.0))
                std::abort();
        }
    });
}
