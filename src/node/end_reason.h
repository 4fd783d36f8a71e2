#pragma once
// When the server ends the user's session it says why, in lines the caller
// shows without the reason (a QUIT of its own becomes "signed off.") or
// only as raw protocol (a KILL). The node adds the reason as a line of its
// own, which the caller shows as it comes, before the call is cleared.
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick::node {

// The lines to pass on in place of one from the server (today's form, the
// user named as the caller knows itself).
std::vector<std::string> withEndReason(std::string_view line, std::string_view callerNick);

}  // namespace yarnwick::node
