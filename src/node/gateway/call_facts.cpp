/*
 * Gathers from the server's lines what it calls itself and the caller, the nickname limit, and the
 * caller's user and host. learn() takes each parsed message and updates these fields;
 * relayPrefixLength() then works out from them how long the caller's prefix is on relayed lines.
 */
#include "node/gateway/call_facts.h"

#include <utility>

#include "base/ascii_text.h"
#include "base/printable_ascii.h"
#include "node/gateway/irc_message.h"

namespace yarnwick::node {
namespace {

// Lengths assumed for parts not yet learnt; with none known the prefix counts as 4 + 30 + 10 + 63
// = 107 bytes.
constexpr std::size_t kNickBound = 30;
constexpr std::size_t kUserBound = 10;
constexpr std::size_t kHostBound = 63;

bool isPrintable(std::string_view text) {
  return firstUnprintableAscii(text) == text.size();
}

// ":srv 005 me NICKLEN=9 CHANTYPES=# :are supported by this server"
std::size_t nickLengthOf(const IrcMessage& m, std::size_t known) {
  for (const std::string_view token : m.params) {
    if (token.rfind("NICKLEN=", 0) != 0) continue;
    const std::string_view digits = token.substr(8);
    // At most three digits are accepted, so stoul cannot overflow; any other value leaves the
    // known length in place.
    if (!digits.empty() && allDigits(digits) && digits.size() < 4) {
      known = std::stoul(std::string(digits));
    }
  }
  return known;
}

}  // namespace

OwnNameNews CallFacts::learn(const IrcMessage& m) {
  OwnNameNews news;
  // Taken before the branches below replace serverNick_.
  news.formerName = serverNick_;
  // The server's name is learnt once, from the first numeric whose prefix is not a user's.
  if (isNumericCommand(m.command) && !m.prefix.empty() && !isUserPrefix(m.prefix) &&
      serverName_.empty()) {
    serverName_ = m.prefix;
    checkNames();
  }
  if (m.command == "001" && !m.params.empty()) {
    // ":srv 001 me :Welcome"
    serverNick_ = m.params[0];
    news.welcomed = true;
    checkNames();
  } else if (m.command == "NICK" && !m.params.empty() && isUserPrefix(m.prefix) && registered() &&
             isSameName(nickOfPrefix(m.prefix), serverNick_)) {
    // ":me!u@h NICK :newme"
    serverNick_ = m.params[0];
    news.renamed = true;
    checkNames();
  } else if (m.command == "005") {
    nickLength_ = nickLengthOf(m, nickLength_);
  }
  // Runs after the nickname update, as it compares against serverNick_.
  learnMask(m);
  return news;
}

void CallFacts::learnMask(const IrcMessage& m) {
  const auto& p = m.params;
  if (m.command == "JOIN" && isUserPrefix(m.prefix) &&
      isSameName(nickOfPrefix(m.prefix), serverNick_)) {
    // ":me!~me@127.0.0.1 JOIN #pc"
    const std::size_t bang = m.prefix.find('!');
    const std::size_t at = m.prefix.find('@');
    if (bang == std::string_view::npos || at == std::string_view::npos || at < bang) return;
    user_ = std::string(m.prefix.substr(bang + 1, at - bang - 1));
    host_ = std::string(m.prefix.substr(at + 1));
  } else if (m.command == "311" && p.size() >= 4 && isSameName(p[1], serverNick_)) {
    // ":srv 311 me me ~me 127.0.0.1 * :Real Name"
    user_ = std::string(p[2]);
    host_ = std::string(p[3]);
  } else if (m.command == "396" && p.size() >= 2) {
    // ":srv 396 me cloaked.host :is now your displayed host", or user@host
    const std::size_t at = p[1].find('@');
    // Without an "@" only the host changes and the user learnt earlier stays.
    if (at != std::string_view::npos) user_ = std::string(p[1].substr(0, at));
    host_ = std::string(at == std::string_view::npos ? p[1] : p[1].substr(at + 1));
  }
}

void CallFacts::setCallerNickname(std::string nick) {
  callerNick_ = std::move(nick);
  checkNames();
}

// The result is stored, so each change to one of the three names must be followed by this call.
void CallFacts::checkNames() {
  namesPrintable_ =
      isPrintable(callerNick_) && isPrintable(serverNick_) && isPrintable(serverName_);
}

std::size_t CallFacts::relayPrefixLength() const {
  const std::string_view nick = serverNick_.empty() ? callerNick_ : serverNick_;
  const std::size_t nickBytes = nick.empty() ? kNickBound : nick.size();
  const std::size_t user = user_ ? user_->size() : kUserBound;
  const std::size_t host = host_ ? host_->size() : kHostBound;
  return 4 + nickBytes + user + host;  // ":" nick "!" user "@" host " "
}

}  // namespace yarnwick::node
