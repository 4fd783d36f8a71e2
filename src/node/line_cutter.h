#pragma once
// Cuts a byte stream into lines at CR or LF, dropping empty lines. A line
// longer than the limit is passed on cut to the limit and the rest of it is
// dropped, so that its tail never arrives as a line of its own.
#include <functional>
#include <string>
#include <string_view>

namespace yarnwick::node {

class LineCutter {
 public:
  explicit LineCutter(std::size_t limit) : limit_(limit) {}

  void feed(std::string_view bytes, const std::function<void(const std::string&)>& onLine);
  void clear();
  // The line gathered so far.
  std::string& partial() { return partial_; }

 private:
  std::size_t limit_;
  std::string partial_;
  bool dropping_ = false;  // inside the tail of an overlong line
};

}  // namespace yarnwick::node
