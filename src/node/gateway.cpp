#include "node/gateway.h"

#include "node/client_line_translator.h"
#include "node/end_reason.h"
#include "node/server_keepalive.h"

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
  if (login_.takeServerLine(line, out)) return;
  for (const std::string& agreed : nicknames_.fromServer(line, out.toServer)) {
    for (const std::string& told : withEndReason(agreed, nicknames_.callerNickname())) {
      toCaller(told, out);
    }
  }
}

void Gateway::toCaller(std::string_view line, GatewayOutput& out) {
  TranslatedServerLine translated = server_.translate(line);
  if (translated.pingToken) out.toServer.push_back(pongFor(*translated.pingToken));
  for (std::string& early : translated.toCaller) out.toCaller.push_back(std::move(early));
}

void Gateway::due(Millis now, GatewayOutput& out) {
  login_.due(now, out);
}

std::optional<Millis> Gateway::nextDeadline() const {
  return login_.nextDeadline();
}

}  // namespace yarnwick::node
