#pragma once
// The two promises the node keeps whatever the server, the other users and
// the caller send, checked on everything it said to either side.
#include <string_view>

namespace yarnwick::node::testing {

// Every byte sent to a seven-bit caller while its call relays IRC is
// printable ASCII or part of a CR LF line end. (The modem's and the
// terminal server's own dialogue before that is theirs to word.)
inline bool isSevenBitCallerStream(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= 32 && c <= 126) continue;
    if (c != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
    ++i;
  }
  return true;
}

// Every line sent to the server ends in CR LF, is at most 512 bytes with
// it, and holds no CR, LF or NUL inside.
inline bool areServerLines(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string_view::npos || end + 2 > 512) return false;
    if (bytes.substr(0, end).find_first_of(std::string_view("\r\n\0", 3)) !=
        std::string_view::npos) {
      return false;
    }
    bytes.remove_prefix(end + 2);
  }
  return true;
}

}  // namespace yarnwick::node::testing
