#pragma once
// Today's servers take at most 512 bytes a line with its CR LF and close
// the connection on a longer one, while the caller's editor takes 1,024
// characters. A message or notice too long is sent as several complete
// ones to the same target, each short enough to be relayed whole once the
// server has put the sender's ":nick!user@host " in front of it; any other
// line too long is not sent, and the caller is told so.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "node/gateway/gateway_output.h"

namespace yarnwick::node {

// Bytes of a line to the server, its CR LF not counted.
constexpr std::size_t kServerLineLimit = 510;
// Within this many bytes before the limit a blank is a better place to cut
// than the middle of a word.
constexpr std::size_t kBlankSearch = 80;

struct FittedLine {
  std::vector<std::string> lines;  // what to send, in order
  bool refused = false;            // too long and not a message: nothing is sent
};

// One line for the server, without line end.
FittedLine fitForServer(std::string_view line, std::size_t relayPrefix);

// Every line of the output from `from` on made to fit; a refusal adds a
// line for the caller.
void fitForServer(GatewayOutput& out, std::size_t relayPrefix, std::size_t from = 0);

}  // namespace yarnwick::node
