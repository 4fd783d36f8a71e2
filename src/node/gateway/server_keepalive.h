#pragma once
// The server's keep-alive is the node's own business: the caller stops
// reading for minutes at a time (the line editor, the help viewer, a shell
// command), longer than any server waits for its PONG, and the caller's
// own answer names its configured host instead of the server's token,
// which servers that test the token before registration refuse.
#include <string>
#include <string_view>

namespace yarnwick::node {

// The answer the server waits for: its own token, at once.
std::string pongFor(std::string_view token);

// A PONG of the caller's: the node has answered already, so it goes no
// further.
bool isCallersPong(std::string_view callerLine);

}  // namespace yarnwick::node
