#include "reference.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return reference::fuzzRecord(data, size, protocol::decodeTvRecord, [](const protocol::TvRecord &record) {
        // The caption is made for the sanitizers' sake: any field value must format.
        protocol::tvCaption(7, record);
        for (int i = 0; i < protocol::PointCount; ++i) {
            if (!(record.LevelValues[i] - record.Atten <= 80.0))
                std::abort();
        }
    });
}
