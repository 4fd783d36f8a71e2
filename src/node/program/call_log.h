#pragma once
// The operator's record of the calls, one line per event on standard error
// (the journal, under systemd): when, on which line, and what happened. It
// never holds a secret or what was said on a call.
//
// Writing never holds up the one who logs (the listening node's loop serves
// every caller): a line goes into a bounded queue that a writer thread of
// the log's own empties. A journal or pipe that stops reading only fills
// the queue; lines beyond it are dropped and counted, and once the writer
// has caught up it says how many were lost.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace yarnwick::node {

class CallLog {
 public:
  // The text the queue holds at most before lines are dropped.
  static constexpr std::size_t kQueueLimit = std::size_t{256} * 1024;
  // How long the end of the log waits for its last lines to be taken: the
  // node's stop is promised within 2 s, and a stuck journal must not hold it.
  static constexpr std::chrono::milliseconds kLastLinesWait{1000};

  // quiet: nothing is written and no thread is started. fd: where the
  // lines go (left blocking as it is: it may be a terminal shared with a
  // shell); the log does not own it.
  explicit CallLog(bool quiet, int fd = 2);
  // Writes what is still queued, waiting at most kLastLinesWait.
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // "2027-01-04 09:10:11 line 3: host reached: 127.0.0.1:6667"; line 0
  // names no line. Never blocks.
  void write(int line, std::string_view event) const;
  // What the call on `line` logs through; empty when quiet.
  std::function<void(std::string_view)> forLine(int line) const;

 private:
  class Writer;
  std::shared_ptr<Writer> writer_;  // none when quiet
  std::thread thread_;
};

}  // namespace yarnwick::node
