#pragma once
// How long a caller may stay silent before it reaches an IRC server: a
// socket that says nothing at the modem or at "Which Host?" would hold a
// line for ever. While the host is being reached and while IRC is relayed
// the caller may be as quiet as it likes.
#include <optional>

#include "node/common/node_clock.h"

namespace yarnwick::node {

class IdleLimit {
 public:
  // limit 0: no limit at all.
  explicit IdleLimit(Millis limit = 0) : limit_(limit) {}

  // Something at `now` keeps the caller from counting as silent: a byte it
  // sent, or a stage in which silence is allowed.
  void busy(Millis now) { since_ = now; }
  // The caller has been hung up: the limit is spent until the next call.
  void spend() { spent_ = true; }
  void restart(Millis now) {
    spent_ = false;
    since_ = now;
  }
  // When a caller that stays silent is hung up; none when it is not watched.
  std::optional<Millis> deadline(bool watched) const {
    if (limit_ <= 0 || !watched || spent_) return std::nullopt;
    return since_ + limit_;
  }
  bool due(bool watched, Millis now) const {
    const std::optional<Millis> at = deadline(watched);
    return at && now >= *at;
  }
  Millis limit() const { return limit_; }

 private:
  Millis limit_;
  Millis since_ = 0;
  bool spent_ = false;
};

}  // namespace yarnwick::node
