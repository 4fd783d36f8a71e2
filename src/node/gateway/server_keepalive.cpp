/*
 * Builds the answer and the caller's line from one token, and knows the caller's PONG by its
 * command word.
 */
#include "node/gateway/server_keepalive.h"

#include "node/gateway/client_line_translator.h"
#include "node/gateway/irc_message.h"

namespace yarnwick::node {

std::optional<ServerPing> serverPing(const IrcMessage& m, std::string_view serverName) {
  // "PING :irc.test", ":irc.test PING :token"
  if (m.command != "PING") return std::nullopt;
  // "PING a b" is answered "PONG :b"; the colon keeps a token with blanks whole.
  const std::string token(m.params.empty() ? serverName : m.params.back());
  return ServerPing{"PONG :" + token, "PING :" + token};
}

bool isCallersPong(std::string_view callerLine) {
  return clientCommandWord(callerLine) == "pong";
}

}  // namespace yarnwick::node
