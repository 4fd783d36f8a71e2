#pragma once
// What the gateway knows of the call, each fact learnt in one place and read
// by every step: the caller's nickname (the name it believes it has), the
// server's name for the caller, the server's own name, the caller's
// nick!user@host as others see it and the server's nickname length.
//
// The server's facts are learnt from each of its lines once, before any step
// reads the line (`learn`); the caller's nickname is set by the nickname
// rule alone (`setCallerNickname`), which decides what the caller believes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

struct IrcMessage;

// What one server line said about the caller's own name.
struct OwnNameNews {
  bool welcomed = false;   // the line was the welcome (001)
  bool renamed = false;    // the server renamed the caller (its own NICK)
  std::string formerName;  // the server's name for the caller before the line
};

class CallFacts {
 public:
  // One line from the server, before any step reads it.
  OwnNameNews learn(const IrcMessage& m);
  void setCallerNickname(std::string nick);

  const std::string& callerNickname() const { return callerNick_; }
  // Empty before the welcome.
  const std::string& serverNickname() const { return serverNick_; }
  // The sender of the server's replies; empty until the first one.
  const std::string& serverName() const { return serverName_; }
  bool registered() const { return !serverNick_.empty(); }
  // The server's limit once it has said it, else 0.
  std::size_t nicknameLength() const { return nickLength_; }
  // Bytes of ":nick!user@host " the server puts in front of a message of
  // the caller's it relays; a generous bound stands in for each part not
  // learnt yet.
  std::size_t relayPrefixLength() const;
  // Every name above is printable ASCII (nearly always): a line made of
  // them and of a printable server line needs no second look.
  bool namesPrintable() const { return namesPrintable_; }

 private:
  void learnMask(const IrcMessage& m);
  void checkNames();

  std::string callerNick_;
  std::string serverNick_;
  std::string serverName_;
  std::optional<std::string> user_;
  std::optional<std::string> host_;
  std::size_t nickLength_ = 0;
  bool namesPrintable_ = true;
};

}  // namespace yarnwick::node
