#pragma once
// The one bound on the length of every text the program holds.
#include <cstddef>

namespace yarnwick {

// The longest text the program holds, in bytes: a received line, a line
// read from a file and an entered line with its macros expanded. Whatever
// would make a text longer is passed over, so that no server, file or macro
// can exhaust the memory.
inline constexpr std::size_t kLongestText = 32767;

}  // namespace yarnwick
