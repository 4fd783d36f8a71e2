#pragma once
// The main loop and the thread behind its line (the embedded node, or the
// reader of a device) hand every batch of bytes to each other. On one CPU
// the hand-over is a switch between two threads; on two it also wakes an
// idle CPU, which at a line's few batches a second is much of what a batch
// costs.
#include <sched.h>

namespace yarnwick {

// Keeps the calling thread, and the threads it starts from here on, on the
// CPU it runs on now. Where the system does not allow it, nothing changes.
void shareCurrentCpu();

// For its lifetime the calling thread may run on all the CPUs the program
// was given, so that a program it starts is not held to the shared one.
class GivenCpus {
 public:
  GivenCpus();
  ~GivenCpus();
  GivenCpus(const GivenCpus&) = delete;
  GivenCpus& operator=(const GivenCpus&) = delete;

 private:
  bool widened_ = false;
  cpu_set_t kept_{};
};

}  // namespace yarnwick
