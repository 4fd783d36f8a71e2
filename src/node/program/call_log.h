#pragma once
// The operator's record of the calls, one line per event on standard error
// (the journal, under systemd): when, on which line, and what happened. It
// never holds a secret or what was said on a call.
#include <functional>
#include <string>
#include <string_view>

namespace yarnwick::node {

class CallLog {
 public:
  // quiet: nothing is written.
  explicit CallLog(bool quiet) : quiet_(quiet) {}

  // "2027-01-04 09:10:11 line 3: host reached: 127.0.0.1:6667"
  void write(int line, std::string_view event) const;
  // What the call on `line` logs through; empty when quiet.
  std::function<void(std::string_view)> forLine(int line) const;

 private:
  bool quiet_;
};

}  // namespace yarnwick::node
