#pragma once
// Scanning text for the bytes that need a second look: nearly every line a
// server sends is printable ASCII throughout, and is then passed over eight
// bytes at a time.
#include <cstddef>
#include <string_view>

namespace yarnwick {

// Where the first byte outside 32 to 126 stands (a control byte, DEL or a
// byte with its top bit set); the size when there is none.
std::size_t firstUnprintableAscii(std::string_view text);

}  // namespace yarnwick
