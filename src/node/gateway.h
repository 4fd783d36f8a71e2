#pragma once
// The gateway between the caller's early IRC dialect and today's servers,
// both directions, and the keeper of the server's PING: the caller answers
// it itself, but while it reads nothing (help viewer, shell escape) the
// node answers in its place before the server gives up on it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/node_clock.h"
#include "node/server_line_translator.h"

namespace yarnwick::node {

class Gateway {
 public:
  static constexpr Millis kPingGrace = 30000;

  // One whole line from the caller (no line end): the line for the server.
  std::string fromCaller(std::string_view line);
  // One whole line from the server (no line end): lines for the caller.
  std::vector<std::string> fromServer(std::string_view line, Millis now);
  // Lines the node itself owes the server by now (its own PONG).
  std::vector<std::string> due(Millis now);
  std::optional<Millis> nextDeadline() const;

 private:
  ServerLineTranslator server_;
  std::optional<std::string> pendingPing_;
  Millis pingDeadline_ = 0;
};

}  // namespace yarnwick::node
