/*
 * Learns the user and host that servers show for this client, and from them the length of the
 * prefix put before its relayed lines. Until a part is known its bound stands in, so the length
 * starts at 4 + 30 + 10 + 63 = 107.
 */
#include "node/own_mask.h"

#include "base/ascii_text.h"
#include "node/irc_message.h"

namespace yarnwick::node {
namespace {

constexpr std::size_t kNickBound = 30;
constexpr std::size_t kUserBound = 10;
constexpr std::size_t kHostBound = 63;

}  // namespace

void OwnMask::learn(const IrcMessage& m, std::string_view ownNick) {
  const auto& p = m.params;
  if (m.command == "JOIN" && isUserPrefix(m.prefix) &&
      isSameName(nickOfPrefix(m.prefix), ownNick)) {
    // ":me!~me@127.0.0.1 JOIN #pc"
    const std::size_t bang = m.prefix.find('!');
    const std::size_t at = m.prefix.find('@');
    // An '@' ahead of the '!' would make the length below wrap round.
    if (bang == std::string::npos || at == std::string::npos || at < bang) return;
    user_ = m.prefix.substr(bang + 1, at - bang - 1);
    host_ = m.prefix.substr(at + 1);
  } else if (m.command == "311" && p.size() >= 4 && isSameName(p[1], ownNick)) {
    // ":srv 311 me me ~me 127.0.0.1 * :Real Name"
    user_ = p[2];
    host_ = p[3];
  } else if (m.command == "396" && p.size() >= 2) {
    // ":srv 396 me cloaked.host :is now your displayed host", or user@host
    const std::size_t at = p[1].find('@');
    // A bare host leaves the user learnt earlier in place.
    if (at != std::string::npos) user_ = p[1].substr(0, at);
    host_ = at == std::string::npos ? p[1] : p[1].substr(at + 1);
  }
}

std::size_t OwnMask::relayPrefixLength(std::string_view ownNick) const {
  const std::size_t nick = ownNick.empty() ? kNickBound : ownNick.size();
  const std::size_t user = user_ ? user_->size() : kUserBound;
  const std::size_t host = host_ ? host_->size() : kHostBound;
  return 4 + nick + user + host;  // ":" nick "!" user "@" host " "
}

}  // namespace yarnwick::node
