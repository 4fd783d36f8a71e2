#pragma once
// Cuts a byte stream into lines at CR or LF, dropping empty lines. A line
// longer than the limit is passed on cut to the limit and the rest of it is
// dropped, so that its tail never arrives as a line of its own. A line that
// lies whole in the bytes fed is passed on as a view into them, uncopied.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace yarnwick::node {

class LineCutter {
 public:
  explicit LineCutter(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

  // Calls onLine(std::string_view) for every line the bytes complete.
  template <typename OnLine>
  void feed(std::string_view bytes, OnLine&& onLine);
  void clear();
  // The line gathered so far.
  std::string& partial() { return partial_; }
  // While onLine runs: whether the line it was handed was cut.
  bool cut() const { return cut_; }

 private:
  // Where the first CR or LF stands; the size when there is none.
  static std::size_t lineEnd(std::string_view bytes) {
    const char* data = bytes.data();
    const void* lineFeed = std::memchr(data, '\n', bytes.size());
    const std::size_t upTo =
        lineFeed != nullptr ? static_cast<const char*>(lineFeed) - data : bytes.size();
    const void* carriageReturn = std::memchr(data, '\r', upTo);
    return carriageReturn != nullptr ? static_cast<const char*>(carriageReturn) - data : upTo;
  }

  std::size_t limit_;
  std::string partial_;
  bool dropping_ = false;  // inside the tail of an overlong line
  bool cut_ = false;
};

template <typename OnLine>
void LineCutter::feed(std::string_view bytes, OnLine&& onLine) {
  while (!bytes.empty()) {
    const std::size_t end = lineEnd(bytes);
    if (dropping_) {
      dropping_ = end == bytes.size();
      bytes.remove_prefix(end);
      continue;
    }
    const std::string_view piece = bytes.substr(0, end);
    const std::size_t room = limit_ - std::min(partial_.size(), limit_);
    if (piece.size() < room && end == bytes.size()) {
      partial_ += piece;
      break;
    }
    const bool overlong = piece.size() >= room;
    const std::string_view line = piece.substr(0, overlong ? room : piece.size());
    cut_ = overlong;
    if (partial_.empty()) {
      if (!line.empty()) onLine(line);
    } else {
      partial_ += line;
      onLine(std::string_view(partial_));
      partial_.clear();
    }
    dropping_ = overlong;
    bytes.remove_prefix(overlong ? room : end + 1);
  }
  cut_ = false;
}

}  // namespace yarnwick::node
