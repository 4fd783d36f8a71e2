/*
 * Gathers bytes into lines across calls and hands each to a callback.
 */
#include "node/line_cutter.h"

#include <utility>

namespace yarnwick::node {

void LineCutter::feed(std::string_view bytes,
                      const std::function<void(const std::string&)>& onLine) {
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      dropping_ = false;
      if (!partial_.empty()) onLine(std::exchange(partial_, std::string()));
      continue;
    }
    if (dropping_) continue;
    partial_ += c;
    // With a limit of 5, "abcdefg" passes on "abcde" at the fifth byte and drops "fg" up to the
    // next line end.
    if (partial_.size() >= limit_) {
      dropping_ = true;
      onLine(std::exchange(partial_, std::string()));
    }
  }
}

void LineCutter::clear() {
  partial_.clear();
  dropping_ = false;
}

}  // namespace yarnwick::node
