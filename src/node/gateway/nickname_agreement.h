#pragma once
// The caller and the server may name the user differently: servers cut a
// nickname to their length limit, refuse one with any of several replies
// or rename the user themselves, while the caller changes its own
// nickname only when it sends "nick" and takes it back only on a 433.
//
// The node keeps both names. Lines between them are rewritten so that each
// side reads its own name wherever the user is meant (a sender, a target,
// a name list); free text is left alone. Before registration a refused
// nickname is replaced by one the server takes (cut to nine characters,
// then with a digit at its end) and the caller is told, after the message
// of the day, the name others see. After registration a refused "nick" is
// answered with a 433, so that the caller takes its previous nickname back,
// preceded by a notice with the server's reason; a name the server shortened
// or chose itself is announced in a notice naming what others see.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick::node {

struct IrcMessage;

// What the caller is to get in place of one line from the server, still in
// today's form.
struct AgreedLines {
  bool asReceived = false;         // the line itself, as the server sent it
  std::vector<std::string> lines;  // else these
};

class NicknameAgreement {
 public:
  // A line from the caller in today's form; the line to send on. Lines
  // the caller is to get in answer (today's form) are added to toCaller.
  std::string fromCaller(std::string_view line, std::vector<std::string>& toCaller);
  // A line from the server, taken apart in `m`; what the caller is to get
  // in its place. Lines the node owes the server are added to toServer (a
  // new try at registration).
  AgreedLines fromServer(std::string_view line, const IrcMessage& m,
                         std::vector<std::string>& toServer);

  const std::string& callerNickname() const { return callerNick_; }
  const std::string& serverNickname() const { return serverNick_; }

 private:
  AgreedLines duringRegistration(std::string_view line, const IrcMessage& m,
                                 std::vector<std::string>& toServer);
  AgreedLines afterRegistration(std::string_view line, const IrcMessage& m);
  std::string notice(const std::string& text) const;
  void learnLimit(const IrcMessage& reply);

  std::string callerNick_;  // the name the caller believes it has
  std::string serverNick_;  // the name the server knows; empty before registration
  std::string serverName_;  // the sender of the server's notices to the caller
  bool registered_ = false;
  bool announce_ = false;             // the name others see is still to be told
  std::string tried_;                 // the name last sent to the server while registering
  int attempt_ = 0;                   // replacements tried for a refused name
  std::optional<std::string> asked_;  // a "nick" of the caller's still unanswered
  std::size_t nickLength_ = 0;        // the server's limit, once it has said it
};

// The replacement name for the attempt (0, 1, ...); none when there are no
// more to try. Attempt 0 keeps the valid characters of the name and cuts it
// to nine; later attempts put a digit in the ninth place.
std::optional<std::string> replacementNickname(std::string_view wanted, int attempt);

}  // namespace yarnwick::node
