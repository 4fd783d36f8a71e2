#pragma once
// The one way the program's thread sleeps. Work that shares the thread (the
// far end of a local line, which the program serves itself) is served in
// every sleep: it waits on its own descriptors beside the program's, does
// its work when they wake, and so never waits on a program that is asleep.
#include <poll.h>

#include <span>
#include <vector>

namespace yarnwick {

class ThreadSleep {
 public:
  // Work served within the sleeps of the thread.
  class Guest {
   public:
    virtual ~Guest() = default;
    // Does what is due and adds what it waits on to `fds`; returns the
    // milliseconds until its next work falls due, -1 for none.
    virtual int prepare(std::vector<pollfd>& fds) = 0;
    // Its own entries, as prepare added them, with what came.
    virtual void serve(std::span<const pollfd> fds) = 0;
  };

  // One guest at a time, served until it is dismissed (before it goes).
  void admit(Guest& guest) { guest_ = &guest; }
  void dismiss() { guest_ = nullptr; }

  // As poll() over the program's own descriptors, the guest served while
  // it lasts: the number of `own` entries with events, 0 once the time is
  // over (timeoutMs -1: no limit), -1 with errno when a signal broke it off.
  int poll(std::span<pollfd> own, int timeoutMs);
  // Sleeps until `fd` takes more bytes (or reports a hang-up or an error),
  // or a signal breaks the sleep off; the writer then tries again.
  void awaitRoom(int fd);

 private:
  Guest* guest_ = nullptr;
  std::vector<pollfd> watched_;  // kept: a sleep does not allocate
};

}  // namespace yarnwick
