#include "node/gateway/gateway.h"

#include "node/gateway/client_line_translator.h"
#include "node/gateway/end_reason.h"
#include "node/gateway/server_keepalive.h"

namespace yarnwick::node {

void Gateway::serverOpened(Millis now, GatewayOutput& out) {
  login_.start(now, out);
}

void Gateway::fromCaller(std::string_view line, Millis /*now*/, GatewayOutput& out) {
  if (isCallersPong(line)) return;
  std::vector<std::string> answers;
  login_.passCallerLine(nicknames_.fromCaller(translateClientLine(line), answers), out);
  for (const std::string& answer : answers) toCaller(answer, out);
}

void Gateway::fromServer(std::string_view line, Millis /*now*/, GatewayOutput& out) {
  // A line without a command says nothing to either side.
  if (!parseIrcMessage(line, parsed_)) return;
  if (login_.takeServerLine(parsed_, out)) return;
  const AgreedLines agreed = nicknames_.fromServer(line, parsed_, out.toServer);
  if (agreed.asReceived) return toCallerWithEndReason(line, parsed_, out);
  IrcMessage renamed;
  for (const std::string& told : agreed.lines) {
    if (parseIrcMessage(told, renamed)) toCallerWithEndReason(told, renamed, out);
  }
}

void Gateway::toCallerWithEndReason(std::string_view line, const IrcMessage& parsed,
                                    GatewayOutput& out) {
  if (const std::optional<EndReason> reason = endReason(parsed, nicknames_.callerNickname())) {
    toCaller(reason->line, out);
    if (reason->replacesLine) return;
  }
  toCaller(line, parsed, out);
}

void Gateway::toCaller(std::string_view line, GatewayOutput& out) {
  if (const std::optional<IrcMessage> parsed = parseIrcMessage(line)) toCaller(line, *parsed, out);
}

void Gateway::toCaller(std::string_view line, const IrcMessage& parsed, GatewayOutput& out) {
  const std::optional<std::string> pingToken = server_.translate(line, parsed, out.toCaller);
  if (pingToken) out.toServer.push_back(pongFor(*pingToken));
}

void Gateway::due(Millis now, GatewayOutput& out) {
  login_.due(now, out);
}

std::optional<Millis> Gateway::nextDeadline() const {
  return login_.nextDeadline();
}

}  // namespace yarnwick::node
