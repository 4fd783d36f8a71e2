#pragma once
// The gateway between the caller's early IRC dialect and today's servers,
// both directions, and the keeper of the server's PING: the caller answers
// it itself, but while it reads nothing (help viewer, shell escape) the
// node answers in its place before the server gives up on it.
//
// Every step takes whole lines (no line end) and adds what it produced to a
// GatewayOutput: lines for the caller (UTF-8, the terminal server encodes
// them for the line) and lines for the server. A step may answer either
// side, both or neither.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/node_clock.h"
#include "node/server_line_translator.h"
#include "node/server_login.h"

namespace yarnwick::node {

struct GatewayOutput {
  std::vector<std::string> toCaller;
  std::vector<std::string> toServer;
};

class Gateway {
 public:
  static constexpr Millis kPingGrace = 30000;

  // The login the server is given before the caller's registration.
  explicit Gateway(LoginSettings login = {}) : login_(std::move(login)) {}

  // The connection to the server has just opened.
  void serverOpened(Millis now, GatewayOutput& out);
  // One whole line from the caller.
  void fromCaller(std::string_view line, Millis now, GatewayOutput& out);
  // One whole line from the server.
  void fromServer(std::string_view line, Millis now, GatewayOutput& out);
  // Lines the node itself owes by now (its own PONG).
  void due(Millis now, GatewayOutput& out);
  std::optional<Millis> nextDeadline() const;

 private:
  ServerLogin login_;
  ServerLineTranslator server_;
  std::optional<std::string> pendingPing_;
  Millis pingDeadline_ = 0;
};

}  // namespace yarnwick::node
