#pragma once
// The node's logic is driven by the caller's bytes, the server's bytes and
// the passing of time, all handed in; it never reads a clock itself.
#include <cstdint>

namespace yarnwick::node {

using Millis = std::int64_t;  // milliseconds on a steady clock

}  // namespace yarnwick::node
