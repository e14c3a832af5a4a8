#pragma once

namespace protocol {

// The instrument's two modes, each with its own records and its own timing on the line.
enum class Mode { Sat, Tv };

}
