/*
 * Drives the steps for both directions and appends what they make to the output it is given. The
 * methods that yield lines first note the sizes of both lists, so that finish touches the lines
 * added by this call and leaves earlier ones alone. Server lines pass the login stage, the learnt
 * facts and the nickname rule before toCaller; caller lines take the nickname rule over the same
 * facts, then the login stage.
 */
#include "node/gateway/gateway.h"

#include "node/gateway/client_line_translator.h"
#include "node/gateway/end_reason.h"
#include "node/gateway/long_lines.h"
#include "node/gateway/mirc_formatting.h"
#include "node/gateway/server_keepalive.h"

namespace yarnwick::node {

void Gateway::serverOpened(Millis now, GatewayOutput& out) {
  const std::size_t callerFirst = out.toCaller.size();
  const std::size_t serverFirst = out.toServer.size();
  login_.start(now, out);
  finish(out, callerFirst, serverFirst, std::nullopt);
}

void Gateway::fromServer(std::string_view line, Millis /*now*/, GatewayOutput& out) {
  const std::size_t callerFirst = out.toCaller.size();
  const std::size_t serverFirst = out.toServer.size();
  std::optional<TextContents> contents = contentsOf(line);  // 1
  IrcMessage parsed;
  if (!parseIrcMessage(line, parsed)) return;  // 2
  if (login_.takeServerLine(parsed, out)) {    // 3
    contents.reset();                          // its notices name the account as well
  } else {
    // Must come before the nickname rule, which reads the facts as they stand after this line and
    // finds the former name in the news.
    const OwnNameNews news = facts_.learn(parsed);  // 4
    const AgreedLines agreed =                      // 5
        nicknames_.fromServer(line, parsed, news, facts_, out.toServer);
    // Lines made of the caller's names as well as of the server's line.
    if (!facts_.namesPrintable() || !nicknames_.namesPrintable()) contents.reset();
    // After a reset both kinds of byte are assumed here, so formatting codes are still looked for,
    // and finish scans each line afresh.
    const TextContents mayHold = contents.value_or(TextContents{true, true});
    if (agreed.asReceived) {
      toCaller(line, parsed, mayHold, out);
    } else {
      // Its parts are views into agreedLine, so they hold for one pass of the loop only.
      IrcMessage told;
      for (const std::string& agreedLine : agreed.lines) {
        if (parseIrcMessage(agreedLine, told)) toCaller(agreedLine, told, mayHold, out);
      }
    }
  }
  finish(out, callerFirst, serverFirst, contents);  // 10 and long lines
}

void Gateway::toCaller(std::string_view line, const IrcMessage& parsed, TextContents contents,
                       GatewayOutput& out) {
  if (const std::optional<EndReason> reason = endReason(parsed, facts_.callerNickname())) {  // 6
    out.toCaller.push_back(reason->line);
    if (reason->replacesLine) return;
  }
  const IrcMessage* m = &parsed;
  // Must live as long as stripped, whose parts are views into it.
  std::string plain;
  IrcMessage stripped;
  if (contents.controlBytes && hasMircFormatting(line)) {  // 7
    plain = stripMircFormatting(line);
    if (!parseIrcMessage(plain, stripped)) return;
    m = &stripped;
  }
  if (const std::optional<ServerPing> ping = serverPing(*m, facts_.serverName())) {  // 8
    // The answer does not wait for the caller, so the PONG the caller sends later is dropped in
    // fromCaller.
    out.toServer.push_back(ping->answer);
    out.toCaller.push_back(ping->forCaller);
    return;
  }
  server_.translate(*m, facts_, out.toCaller);  // 9
}

void Gateway::fromCaller(std::string_view line, Millis /*now*/, GatewayOutput& out) {
  const std::size_t callerFirst = out.toCaller.size();
  const std::size_t serverFirst = out.toServer.size();
  if (isCallersPong(line)) return;                                          // 1
  const std::string today = translateClientLine(line);                      // 2
  std::string agreed = nicknames_.fromCaller(today, facts_, out.toCaller);  // 3
  login_.passCallerLine(std::move(agreed), out);                            // 4
  finish(out, callerFirst, serverFirst, std::nullopt);                      // 5
}

void Gateway::due(Millis now, GatewayOutput& out) {
  const std::size_t callerFirst = out.toCaller.size();
  const std::size_t serverFirst = out.toServer.size();
  login_.due(now, out);
  finish(out, callerFirst, serverFirst, std::nullopt);
}

void Gateway::finish(GatewayOutput& out, std::size_t callerFirst, std::size_t serverFirst,
                     std::optional<TextContents> known) const {
  for (std::size_t i = callerFirst; i < out.toCaller.size(); ++i) {
    // One known result stands for every added line, so a step that mixes in bytes from elsewhere
    // needs it reset first.
    const TextContents contents = known ? *known : contentsOf(out.toCaller[i]);
    if (contents.controlBytes) dropControlBytes(out.toCaller[i]);
    if (contents.eightBit) out.eightBit = true;
  }
  // Comes after the loop above: fitForServer may add a refusal for the caller, which is fixed
  // printable ASCII and needs no scan.
  if (serverFirst < out.toServer.size()) {
    fitForServer(out, facts_.relayPrefixLength(), serverFirst);
  }
}

std::optional<Millis> Gateway::nextDeadline() const {
  return login_.nextDeadline();
}

}  // namespace yarnwick::node
