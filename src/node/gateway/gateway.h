#pragma once
// The gateway between the caller's early IRC dialect and today's servers,
// both directions, as one pipeline of steps over one set of learnt facts
// (call_facts.h). It works on whole lines (no line end) and appends what
// it made to a GatewayOutput; the terminal server encodes the caller's lines
// for the line's code page and ends every line.
//
// From the server, in this order (fromServer):
//   1. the line is scanned once for control bytes and bytes above 127;
//   2. it is taken apart once (irc_message);
//   3. the login stage takes its own lines (server_login);
//   4. the facts are learnt from it (call_facts);
//   5. the nickname rule says what the caller gets in its place
//      (nickname_agreement); for each line it gives:
//   6. the reason for an end of the session (end_reason);
//   7. mIRC codes removed (mirc_formatting);
//   8. the keep-alive: a PING answered at once (server_keepalive);
//   9. the early form (server_line_translator, with ctcp and numeric_notices);
//  10. control bytes removed (server_text), the last step for the caller.
// From the caller, in this order (fromCaller):
//   1. the keep-alive: the caller's PONG dropped;
//   2. the early form made today's (client_line_translator);
//   3. the nickname rule (nickname_agreement);
//   4. held while the login stage lasts (server_login);
//   5. made to fit the server's line length (long_lines), the last step for
//      the server; the caller's answers get step 10 above.
// A new translation of the server's lines goes in as a step between 7 and
// 10, reading the facts and the line in its caller's names; one of the
// caller's lines between 2 and 3, in the caller's names.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "node/common/host_table.h"
#include "node/common/node_clock.h"
#include "node/gateway/call_facts.h"
#include "node/gateway/gateway_output.h"
#include "node/gateway/irc_message.h"
#include "node/gateway/nickname_agreement.h"
#include "node/gateway/server_line_translator.h"
#include "node/gateway/server_login.h"
#include "node/gateway/server_text.h"

namespace yarnwick::node {

class Gateway {
 public:
  // The login the server is given before the caller's registration.
  explicit Gateway(LoginSettings login = {}) : login_(std::move(login)) {}

  // The connection to the server has just opened.
  void serverOpened(Millis now, GatewayOutput& out);
  // One whole line from the caller.
  void fromCaller(std::string_view line, Millis now, GatewayOutput& out);
  // One whole line from the server.
  void fromServer(std::string_view line, Millis now, GatewayOutput& out);
  // Lines the node itself owes by now.
  void due(Millis now, GatewayOutput& out);
  std::optional<Millis> nextDeadline() const;

 private:
  // Steps 6 to 9 for one line the caller is to get.
  // `contents` says what the line may hold.
  void toCaller(std::string_view line, const IrcMessage& parsed, TextContents contents,
                GatewayOutput& out);
  // The last steps of each direction for the lines added from `callerFirst`
  // and `serverFirst` on. `known` says what the caller's lines may hold;
  // without it each is looked at.
  void finish(GatewayOutput& out, std::size_t callerFirst, std::size_t serverFirst,
              std::optional<TextContents> known) const;

  ServerLogin login_;
  CallFacts facts_;
  NicknameAgreement nicknames_;
  ServerLineTranslator server_;
};

}  // namespace yarnwick::node
