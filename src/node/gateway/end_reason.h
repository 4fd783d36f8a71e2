#pragma once
// When the server ends the user's session it says why, in lines the caller
// shows without the reason (a QUIT of its own becomes "signed off.") or
// only as raw protocol (a KILL). The node adds the reason as a line of its
// own, which the caller shows as it comes, before the call is cleared.
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

struct IrcMessage;

struct EndReason {
  std::string line;           // the node's own line, told first
  bool replacesLine = false;  // the server's line is not passed on after it
};

// For a line from the server (today's form, the user named as the caller
// knows itself): the reason to tell, when the line ends the session.
std::optional<EndReason> endReason(const IrcMessage& m, std::string_view callerNick);

}  // namespace yarnwick::node
