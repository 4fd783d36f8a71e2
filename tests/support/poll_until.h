#pragma once
// The one way the tests that run real programs wait for something: ask again and again,
// with a pause between, until it holds or the time is up.
#include <chrono>
#include <thread>

namespace yarnwick::testing {

// True as soon as the condition holds; false when it still does not once
// the seconds have passed (it is asked once more at the end).
template <typename Condition>
bool pollUntil(double seconds, Condition condition,
               std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace yarnwick::testing
