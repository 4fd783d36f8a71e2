#pragma once
// What waits for a server is bounded whatever the server does. The
// caller's own lines are held back once 64 KiB wait, but the node's own
// answers (a PONG for each PING) are not: a server that sends and never
// reads would pile them up without end. Past a cap, or once the server has
// taken nothing for a while with bytes waiting, the call ends.
#include <cstddef>
#include <optional>
#include <string_view>

#include "node/common/node_clock.h"

namespace yarnwick::node {

class ServerBacklog {
 public:
  static constexpr std::size_t kCap = std::size_t{256} * 1024;
  static constexpr Millis kStallLimit = 60000;
  // What the caller is told as the call is cleared.
  static constexpr std::string_view kReason = "the host stopped taking data";

  // After each write toward the server: how much still waits, and whether
  // the server took any of it.
  void written(std::size_t waiting, bool tookSome, Millis now) {
    if (waiting == 0 || tookSome || !waitingSince_) {
      waitingSince_ = waiting == 0 ? std::nullopt : std::optional<Millis>(now);
    }
  }
  std::optional<Millis> deadline() const {
    if (!waitingSince_) return std::nullopt;
    return *waitingSince_ + kStallLimit;
  }
  bool overdue(std::size_t waiting, Millis now) const {
    const std::optional<Millis> at = deadline();
    return waiting > kCap || (waiting > 0 && at && now >= *at);
  }
  void clear() { waitingSince_.reset(); }

 private:
  std::optional<Millis> waitingSince_;  // bytes have waited, none taken, since
};

}  // namespace yarnwick::node
