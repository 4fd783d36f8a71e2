/*
 * Turns the server's KILL or QUIT for the caller's own nickname into a readable notice.
 */
#include "node/end_reason.h"

#include "base/ascii_text.h"
#include "node/irc_message.h"

namespace yarnwick::node {

// A line that does not parse, or concerns someone else, comes back unchanged as the only element.
std::vector<std::string> withEndReason(std::string_view line, std::string_view callerNick) {
  const std::optional<IrcMessage> m = parseIrcMessage(line);
  if (!m || m->params.empty()) return {std::string(line)};
  const std::string by = nickOfPrefix(m->prefix);
  // ":oper!o@h KILL me :Bad behaviour"
  if (m->command == "KILL" && m->params.size() >= 2 && isSameName(m->params[0], callerNick)) {
    // Replaces the raw KILL: the example gives "*** Killed by oper: Bad behaviour".
    return {"*** Killed by " + by + ": " + m->params.back()};
  }
  // ":me!me@h QUIT :Ping timeout"
  if (m->command == "QUIT" && isUserPrefix(m->prefix) && isSameName(by, callerNick) &&
      !m->params.back().empty()) {
    return {"*** Signed off: " + m->params.back(), std::string(line)};
  }
  return {std::string(line)};
}

}  // namespace yarnwick::node
