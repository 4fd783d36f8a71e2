#pragma once
// The server's keep-alive is the node's own business, and all of it is
// here. The caller stops reading for minutes at a time (the line editor,
// the help viewer, a shell command), longer than any server waits for its
// PONG, and the caller's own answer names its configured host instead of
// the server's token, which servers that test the token before
// registration refuse. So the node answers every server PING at once with
// its token, still shows the caller the PING (without prefix, the form it
// takes apart), and drops the caller's PONG, which is answered already.
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

struct IrcMessage;

struct ServerPing {
  std::string answer;     // for the server
  std::string forCaller;  // the caller's form
};

// For a server PING, its answer and the line the caller is shown; the
// server's name stands in for a missing token.
std::optional<ServerPing> serverPing(const IrcMessage& m, std::string_view serverName);

// A PONG of the caller's: the node has answered already, so it goes no
// further.
bool isCallersPong(std::string_view callerLine);

}  // namespace yarnwick::node
