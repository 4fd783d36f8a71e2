/*
 * Takes the caller's user and host from JOIN, 311 and 396 lines and adds up their sizes for the
 * relayed prefix. A later line overwrites an earlier one, so the length follows the newest mask.
 */
#include "node/gateway/own_mask.h"

#include "base/ascii_text.h"
#include "node/gateway/irc_message.h"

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
    // With '@' ahead of '!' the length at - bang - 1 would wrap round, so such a prefix changes
    // nothing.
    if (bang == std::string_view::npos || at == std::string_view::npos || at < bang) return;
    user_ = std::string(m.prefix.substr(bang + 1, at - bang - 1));
    host_ = std::string(m.prefix.substr(at + 1));
  } else if (m.command == "311" && p.size() >= 4 && isSameName(p[1], ownNick)) {
    // ":srv 311 me me ~me 127.0.0.1 * :Real Name"
    user_ = std::string(p[2]);
    host_ = std::string(p[3]);
  } else if (m.command == "396" && p.size() >= 2) {
    // ":srv 396 me cloaked.host :is now your displayed host", or user@host
    const std::size_t at = p[1].find('@');
    if (at != std::string_view::npos) user_ = std::string(p[1].substr(0, at));
    host_ = std::string(at == std::string_view::npos ? p[1] : p[1].substr(at + 1));
  }
}

std::size_t OwnMask::relayPrefixLength(std::string_view ownNick) const {
  const std::size_t nick = ownNick.empty() ? kNickBound : ownNick.size();
  const std::size_t user = user_ ? user_->size() : kUserBound;
  const std::size_t host = host_ ? host_->size() : kHostBound;
  return 4 + nick + user + host;  // ":" nick "!" user "@" host " "
}

}  // namespace yarnwick::node
