#include "reference.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 10000)
        return -1;
    const reference::ExactCopy exact(data, size);
    const QByteArrayView view = exact.view();
    const std::string text = exact.text();

    const auto header = protocol::scanHeader(view);
    if (header != reference::scanHeader(text))
        std::abort();
    const auto points = protocol::scanPoints(view);
    const auto expectedPoints = reference::scanPoints(text);
    if (points.has_value() != expectedPoints.has_value()
        || (points && !reference::samePoints(*points, *expectedPoints)))
        std::abort();

    const auto record = protocol::decodeTvRecord(view);
    if (record.has_value() != (header && points))
        std::abort();
    if (record) {
        // The caption is made for the sanitizers' sake: any field value must format.
        protocol::tvCaption(7, *record);
        for (int i = 0; i < protocol::PointCount; ++i) {
            if (!(record->LevelValues[i] - record->Atten <= 80.0))
                std::abort();
        }
    }
    return 0;
}
