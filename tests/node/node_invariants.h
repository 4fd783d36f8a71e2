#pragma once
// The two promises the node keeps whatever the server, the other users and
// the caller send, checked on everything it said to either side.
#include <string_view>

namespace yarnwick::node::testing {

// Every byte sent to a seven-bit caller is printable ASCII or part of a
// line end: CR LF, or CR CR LF where the modem echoes the carriage return
// of a command it answers. A stream may stop after a CR whose line end is
// still to come.
inline bool isSevenBitCallerStream(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= 32 && c <= 126) continue;
    if (c != '\r') return false;
    const std::string_view rest = bytes.substr(i + 1);
    if (rest.empty() || rest == "\r") return true;
    if (rest.starts_with("\n")) {
      ++i;
    } else if (rest.starts_with("\r\n")) {
      i += 2;
    } else {
      return false;
    }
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
