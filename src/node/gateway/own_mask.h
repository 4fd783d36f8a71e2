#pragma once
// The caller's own nick!user@host as the server shows it to others, learnt
// where the server tells it: the echo of the caller's own JOIN, the whois
// reply about its own nickname, the displayed host of 396. It says how much
// room the server's relayed prefix takes from a message the caller sends.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

struct IrcMessage;

class OwnMask {
 public:
  // One parsed server line; ownNick is the caller's nickname in force.
  void learn(const IrcMessage& message, std::string_view ownNick);
  // Bytes of ":nick!user@host " for the caller's current nickname; a
  // generous bound stands in for each part not learnt yet.
  std::size_t relayPrefixLength(std::string_view ownNick) const;

 private:
  std::optional<std::string> user_;
  std::optional<std::string> host_;
};

}  // namespace yarnwick::node
