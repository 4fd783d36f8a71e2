/*
 * Keeps the pace with one time, freeAt_: sending moves it forward, and its distance behind now is
 * the credit.
 */
#include "node/call/line_pace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yarnwick::node {

double LinePace::burst() const {
  return std::max(kBurstMillis, 2000 / charactersPerSecond_);
}

std::size_t LinePace::allowance(Millis now) {
  if (!paced()) return std::numeric_limits<std::size_t>::max();
  const auto at = static_cast<double>(now);
  // Older idle time is forfeited: at 240 characters a second, 20 ms allows 4.8, so 4.
  freeAt_ = std::max(freeAt_, at - burst());
  const double characters = (at - freeAt_) * charactersPerSecond_ / 1000;
  // The tiny addition stops rounding error from losing a whole character.
  return static_cast<std::size_t>(std::floor(characters + 1e-9));
}

void LinePace::carried(std::size_t count, Millis now) {
  if (!paced()) return;
  freeAt_ = std::max(freeAt_, static_cast<double>(now) - burst()) +
            static_cast<double>(count) * 1000 / charactersPerSecond_;
}

std::optional<Millis> LinePace::nextAt() const {
  if (!paced()) return std::nullopt;
  // Rounded up, so a wake-up then finds one full character.
  return static_cast<Millis>(std::ceil(freeAt_ + 1000 / charactersPerSecond_));
}

}  // namespace yarnwick::node
