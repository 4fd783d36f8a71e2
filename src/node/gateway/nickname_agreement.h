#pragma once
// The caller and the server may name the user differently: servers cut a
// nickname to their length limit, refuse one with any of several replies or
// rename the user themselves, while the caller changes its own nickname only
// when it sends "nick" and takes it back only on a 433.
//
// The rule, which no other user of the server can turn against the caller:
//  - At registration a name in use (433) reaches the caller as the server
//    said it; the caller's nickname becomes its previous one (empty at
//    start-up) and the user picks another. A name refused otherwise (too
//    long, a character the server does not take, held back for a while) is
//    replaced by one the server takes (cut to nine characters, then with a
//    digit at its end), and the caller is told, after the message of the
//    day, the name others see.
//  - After registration a refused "nick" shows the server's reason, and the
//    previous nickname comes back through a 433 of the node's own without
//    text, which the caller takes silently; "already in use" is shown only
//    when the server said so. A 433 with no "nick" waiting is a notice.
//  - While the two names differ (a name the server shortened, replaced or
//    forced), they are swapped in every word that names a user (a sender, a
//    target, a name list, both ways): the caller reads its own name where
//    the server names it, and the server's name where the server names
//    whoever else holds the caller's chosen name. Each other user keeps one
//    name the caller can address, and no line about another user carries
//    the caller's own nickname. Free text is left alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick::node {

class CallFacts;
struct IrcMessage;
struct OwnNameNews;

// What the caller is to get in place of one line from the server, still in
// today's form.
struct AgreedLines {
  bool asReceived = false;         // the line itself, as the server sent it
  std::vector<std::string> lines;  // else these
};

class NicknameAgreement {
 public:
  // A line from the caller in today's form; the line to send on. Lines the
  // caller is to get in answer (today's form) are added to toCaller.
  std::string fromCaller(std::string_view line, CallFacts& facts,
                         std::vector<std::string>& toCaller);
  // A line from the server, taken apart in `m` and learnt from already
  // (`news`); what the caller is to get in its place. Lines the node owes
  // the server are added to toServer (a new try at registration).
  AgreedLines fromServer(std::string_view line, const IrcMessage& m, const OwnNameNews& news,
                         CallFacts& facts, std::vector<std::string>& toServer);
  // The names the caller asked for are printable ASCII (nearly always).
  bool namesPrintable() const { return namesPrintable_; }

 private:
  void checkNames();
  AgreedLines duringRegistration(const IrcMessage& m, CallFacts& facts,
                                 std::vector<std::string>& toServer);
  AgreedLines welcomed(std::string_view line, CallFacts& facts);
  AgreedLines renamed(const IrcMessage& m, CallFacts& facts);
  AgreedLines refused(const IrcMessage& m, const CallFacts& facts);

  bool announce_ = false;             // the name others see is still to be told
  std::string tried_;                 // the name last sent to the server while registering
  int attempt_ = 0;                   // replacements tried for a refused name
  std::optional<std::string> asked_;  // a "nick" of the caller's still unanswered
  bool namesPrintable_ = true;
};

// The replacement name for the attempt (0, 1, ...); none when there are no
// more to try. Attempt 0 keeps the valid characters of the name and cuts it
// to nine; later attempts put a digit in the ninth place.
std::optional<std::string> replacementNickname(std::string_view wanted, int attempt);

}  // namespace yarnwick::node
