#pragma once
// Why the terminal server did not connect, as it said it: the last line it
// sent that begins with "%" ("%Host unreachable: Connection refused").
#include <cstddef>
#include <string>
#include <string_view>

namespace yarnwick {

// Two rows of the closing screen at most: enough for a certificate fault
// with its host, short enough that the fatal message stays on the screen.
inline constexpr std::size_t kLongestHostReason = 158;

// The last "%" line of what the host stage received, without the bytes
// outside 32..126 (so that nothing the far end sends can move the cursor
// or start an escape sequence) and cut to the longest reason. Empty when
// no line begins with "%".
std::string lastHostReason(std::string_view hostText);

}  // namespace yarnwick
