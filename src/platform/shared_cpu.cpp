/*
 * Narrows the calling thread to its current CPU and, for a GivenCpus object's lifetime, widens it
 * to the set recorded before the first narrowing.
 */
#include "platform/shared_cpu.h"

namespace yarnwick {
namespace {

// The CPUs the program was started with, read before it first narrows them.
struct Given {
  bool known = false;
  cpu_set_t cpus{};
};

Given& given() {
  static Given cpus;
  return cpus;
}

}  // namespace

void shareCurrentCpu() {
  Given& start = given();
  // A later call could read back the one-CPU mask, so the first successful reading is kept.
  if (!start.known) {
    if (::sched_getaffinity(0, sizeof start.cpus, &start.cpus) != 0) return;
    start.known = true;
  }
  const int cpu = ::sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &start.cpus)) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ::sched_setaffinity(0, sizeof one, &one);
}

GivenCpus::GivenCpus() {
  const Given& start = given();
  // With no recorded set or no saved mask, widened_ stays false and the destructor leaves the
  // affinity alone.
  if (!start.known || ::sched_getaffinity(0, sizeof kept_, &kept_) != 0) return;
  widened_ = ::sched_setaffinity(0, sizeof start.cpus, &start.cpus) == 0;
}

GivenCpus::~GivenCpus() {
  if (widened_) ::sched_setaffinity(0, sizeof kept_, &kept_);
}

}  // namespace yarnwick
