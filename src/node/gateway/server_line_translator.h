#pragma once
// Writes each line of today's IRC servers in the early form the caller's
// handlers take apart: user prefixes cut to the nickname, words where the
// caller expects words and " :" before every free text, replies renumbered
// or reshaped where their meaning or layout changed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/gateway/own_mask.h"

namespace yarnwick::node {

struct IrcMessage;
struct ServerRule;

struct TranslatedServerLine {
  std::vector<std::string> toCaller;     // lines without line end, UTF-8
  std::optional<std::string> pingToken;  // set for a server PING
};

class ServerLineTranslator {
 public:
  // One line as received, its line end removed.
  TranslatedServerLine translate(std::string_view line);
  // The same for a line already taken apart into `parsed`: its early form
  // is added to toCaller; a server PING gives the token to answer with.
  std::optional<std::string> translate(std::string_view line, const IrcMessage& parsed,
                                       std::vector<std::string>& toCaller);

  const std::string& ownNickname() const { return ownNick_; }
  const std::string& serverName() const { return serverName_; }
  // Bytes the server puts in front of a message of the caller's it relays.
  // The relayed prefix carries the name the server knows, which may differ
  // from the caller's own (serverNick empty: not known apart).
  std::size_t relayPrefixLength(std::string_view serverNick) const {
    return ownMask_.relayPrefixLength(serverNick.empty() ? std::string_view(ownNick_) : serverNick);
  }

 private:
  // A line without mIRC codes.
  std::optional<std::string> translatePlain(const IrcMessage& message,
                                            std::vector<std::string>& toCaller);
  std::string_view senderFor(const IrcMessage& message) const;
  // `line` holds the sender and the command word already.
  void writeEarlyForm(const ServerRule& rule, const IrcMessage& message, std::string line,
                      std::vector<std::string>& toCaller) const;
  // What a server PING is answered with.
  std::string pingToken(const IrcMessage& message) const;
  // The heading some servers leave out before their first list entry.
  void headList(const IrcMessage& message, const std::string& lead,
                std::vector<std::string>& toCaller);
  void learnFrom(const IrcMessage& message);

  std::string ownNick_;     // as the server last named the caller
  std::string serverName_;  // from the first reply the server sent
  OwnMask ownMask_;
  bool listHeaded_ = false;  // a list heading went out since the last end of list
};

}  // namespace yarnwick::node
