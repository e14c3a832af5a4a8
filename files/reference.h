#pragma once

#include "protocol/views.h"

namespace files {

// The reference a record's view gives, under its record's name.
protocol::ReferenceTrace referenceOf(const protocol::SatView &view);
protocol::ReferenceTrace referenceOf(const protocol::TvView &view);

}
