#include "platform/thread_sleep.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

namespace yarnwick {
namespace {

using Clock = std::chrono::steady_clock;

// The shorter of two poll timeouts, where -1 is no limit.
int sooner(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

int ThreadSleep::poll(std::span<pollfd> own, int timeoutMs) {
  if (guest_ == nullptr) return ::poll(own.data(), own.size(), timeoutMs);
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    watched_.assign(own.begin(), own.end());
    const int guestDue = guest_->prepare(watched_);
    int left = -1;
    if (timeoutMs >= 0) {
      const auto rest = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      left = static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
    }
    if (::poll(watched_.data(), watched_.size(), sooner(left, guestDue)) < 0) return -1;
    int ready = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
      own[i].revents = watched_[i].revents;
      if (own[i].revents != 0) ++ready;
    }
    guest_->serve(std::span<const pollfd>(watched_).subspan(own.size()));
    // What the guest now has for the program goes out in its next prepare:
    // the sleep goes on until the program's own descriptors wake it.
    if (ready > 0 || left == 0) return ready;
  }
}

void ThreadSleep::awaitRoom(int fd) {
  std::array<pollfd, 1> room{{{fd, POLLOUT, 0}}};
  poll(room, -1);
}

}  // namespace yarnwick
