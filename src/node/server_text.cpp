/*
 * Makes text fit for a line: a tab becomes a blank, other control bytes and 127 are dropped, bytes
 * from 128 up pass.
 */
#include "node/server_text.h"

namespace yarnwick::node {

std::string withoutControlBytes(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      clean += ' ';
    } else if (byte >= 32 && byte != 127) {
      clean += c;
    }
  }
  return clean;
}

}  // namespace yarnwick::node
