#pragma once

#include "files/names.h"

#include <QString>

namespace files {

// The reference a record's view gives, under its trace name.
protocol::ReferenceTrace referenceOf(const protocol::SatView &view);
protocol::ReferenceTrace referenceOf(const protocol::TvView &view);

// "Memory 05 HOTBIRD H, 2026-12-24 11:30" (SAT) or "Memory 03, 2026-12-24 11:30" (TV), in local time.
QString traceName(const protocol::SatView &view);
QString traceName(const protocol::TvView &view);

}
