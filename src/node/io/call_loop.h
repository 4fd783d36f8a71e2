#pragma once
// Many calls served on one thread: one wait (epoll) for every call's
// descriptors, so that when many calls' servers send at once, one wake
// serves them all. A call's step never blocks (CallRunner: the server's
// name is looked up on a thread of its own, every write takes only what
// the descriptor takes now), so no call holds another up.
//
// Each call's wait is kept from one step to the next: its descriptors are
// added to the epoll set or changed there only when the events it wants
// change, and a call is stepped again only once it has been served or its
// deadline has come.
#include <memory>

#include "node/io/call_runner.h"

namespace yarnwick::node {

// A call the loop serves, with whatever its runner needs kept beside it
// (its line, its core); it is destroyed on the loop's thread once the call
// has ended.
class LoopCall {
 public:
  virtual ~LoopCall() = default;
  virtual CallRunner& runner() = 0;
};

class CallLoop {
 public:
  // stopFd: polls readable when every call is to stop; -1 for never.
  // Throws std::system_error when the loop's descriptors cannot be had.
  explicit CallLoop(int stopFd);
  ~CallLoop();
  CallLoop(const CallLoop&) = delete;
  CallLoop& operator=(const CallLoop&) = delete;

  // From any thread: a call for the loop to serve. Once the node stops, a
  // call handed over is stopped as soon as the loop takes it.
  void add(std::unique_ptr<LoopCall> call);
  // From any thread: no more calls come.
  void close();
  // Serves the calls until close() and every call has ended; on the stop,
  // every call is stopped and stepped until it has ended.
  void run();

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace yarnwick::node
