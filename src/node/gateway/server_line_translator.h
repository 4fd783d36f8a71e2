#pragma once
// Writes each line of today's IRC servers in the early form the caller's
// handlers take apart: user prefixes cut to the nickname, words where the
// caller expects words and " :" before every free text, replies renumbered
// or reshaped where their meaning or layout changed.
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick::node {

class CallFacts;
struct IrcMessage;
struct ServerRule;

class ServerLineTranslator {
 public:
  // One line in today's form without mIRC codes, taken apart in `parsed`,
  // the user named in it as the caller knows itself: its early form is
  // added to toCaller (none, one, or a heading or PART with it).
  void translate(const IrcMessage& parsed, const CallFacts& facts,
                 std::vector<std::string>& toCaller);

 private:
  // `line` holds the sender and the command word already.
  void writeEarlyForm(const ServerRule& rule, const IrcMessage& message, const CallFacts& facts,
                      std::string line, std::vector<std::string>& toCaller) const;
  // The heading some servers leave out before their first list entry.
  void headList(const IrcMessage& message, const CallFacts& facts, const std::string& lead,
                std::vector<std::string>& toCaller);

  bool listHeaded_ = false;  // a list heading went out since the last end of list
};

}  // namespace yarnwick::node
