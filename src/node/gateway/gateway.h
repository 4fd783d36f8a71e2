#pragma once
// The gateway between the caller's early IRC dialect and today's servers,
// both directions. It answers the server's PING itself and keeps the
// nickname the caller believes it has in agreement with the one the server
// knows.
//
// Every step takes whole lines (no line end) and adds what it produced to a
// GatewayOutput: lines for the caller (UTF-8, the terminal server encodes
// them for the line) and lines for the server. A step may answer either
// side, both or neither.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/common/node_clock.h"
#include "node/gateway/irc_message.h"
#include "node/gateway/nickname_agreement.h"
#include "node/gateway/server_line_translator.h"
#include "node/gateway/server_login.h"

namespace yarnwick::node {

struct GatewayOutput {
  std::vector<std::string> toCaller;
  std::vector<std::string> toServer;
};

class Gateway {
 public:
  // The login the server is given before the caller's registration.
  explicit Gateway(LoginSettings login = {}) : login_(std::move(login)) {}

  // The connection to the server has just opened.
  void serverOpened(Millis now, GatewayOutput& out);
  // One whole line from the caller.
  void fromCaller(std::string_view line, Millis now, GatewayOutput& out);
  // One whole line from the server.
  void fromServer(std::string_view line, Millis now, GatewayOutput& out);
  // Lines the node itself owes by now.
  void due(Millis now, GatewayOutput& out);
  std::optional<Millis> nextDeadline() const;
  // Bytes the server puts in front of a message of the caller's it relays.
  std::size_t relayPrefixLength() const {
    return server_.relayPrefixLength(nicknames_.serverNickname());
  }

 private:
  // Writes one line of today's form for the caller; a PING is answered.
  void toCaller(std::string_view line, GatewayOutput& out);
  void toCaller(std::string_view line, const IrcMessage& parsed, GatewayOutput& out);
  // The same, told after the reason when the line ends the session.
  void toCallerWithEndReason(std::string_view line, const IrcMessage& parsed, GatewayOutput& out);

  ServerLogin login_;
  ServerLineTranslator server_;
  NicknameAgreement nicknames_;
  IrcMessage parsed_;  // the server's line being handled; its storage serves every line
};

}  // namespace yarnwick::node
