/*
 * Recognises the server lines that end the caller's own session, a KILL naming it or its own QUIT
 * with a reason, and words that reason for the caller.
 */
#include "node/gateway/end_reason.h"

#include "base/ascii_text.h"
#include "node/gateway/irc_message.h"

namespace yarnwick::node {

std::optional<EndReason> endReason(const IrcMessage& m, std::string_view callerNick) {
  if (m.params.empty()) return std::nullopt;
  const std::string_view by = nickOfPrefix(m.prefix);
  // For a KILL this is the reason only when there are two parameters; with one it would be the
  // target.
  const std::string_view reason = m.params.back();
  // ":oper!o@h KILL me :Bad behaviour"
  if (m.command == "KILL" && m.params.size() >= 2 && isSameName(m.params[0], callerNick)) {
    return EndReason{"*** Killed by " + std::string(by) + ": " + std::string(reason), true};
  }
  // ":me!me@h QUIT :Ping timeout"
  if (m.command == "QUIT" && isUserPrefix(m.prefix) && isSameName(by, callerNick) &&
      !reason.empty()) {
    return EndReason{"*** Signed off: " + std::string(reason), false};
  }
  return std::nullopt;
}

}  // namespace yarnwick::node
