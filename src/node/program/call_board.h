#pragma once
// The calls a listening node is serving at once, each on a numbered line
// and known by the address it called from. All of them are served on one
// thread of the board's (CallLoop), whose wait covers every call: no step
// of a call blocks (its server's name is looked up on a thread of its own,
// and every write takes only what the other end takes now), so no caller
// can hold another up, and when many servers send at once one wake serves
// them all.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "node/io/call_loop.h"

namespace yarnwick::node {

class CallBoard {
 public:
  // stopFd: polls readable when the node stops; every call is then ended
  // as the node's hang-up.
  explicit CallBoard(int stopFd);
  // Takes no more calls and waits until every call has ended.
  ~CallBoard();
  CallBoard(const CallBoard&) = delete;
  CallBoard& operator=(const CallBoard&) = delete;

  // Calls still being served.
  std::size_t active() const;
  // Of those, the calls from `address`.
  std::size_t activeFrom(const std::string& address) const;
  // Serves the call that `makeCall` builds, handed the number (from 1) of
  // the lowest free line; the line is free again once the call has ended.
  void start(const std::string& address,
             const std::function<std::unique_ptr<LoopCall>(int line)>& makeCall);

 private:
  class Seat;
  void release(int line);

  mutable std::mutex mutex_;
  std::map<int, std::string> lines_;  // the lines taken, and by which address
  CallLoop loop_;
  std::thread thread_;
};

}  // namespace yarnwick::node
