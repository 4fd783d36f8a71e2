/*
 * Passes lines between caller and server through the login and the translators, and answers a PING
 * the caller leaves open.
 */
#include "node/gateway.h"

#include <algorithm>

#include "node/client_line_translator.h"

namespace yarnwick::node {

void Gateway::serverOpened(Millis now, GatewayOutput& out) {
  login_.start(now, out);
}

void Gateway::fromCaller(std::string_view line, Millis /*now*/, GatewayOutput& out) {
  // The caller's own answer cancels the node's, so the server gets one PONG.
  if (clientCommandWord(line) == "pong") pendingPing_.reset();
  login_.passCallerLine(translateClientLine(line), out);
}

void Gateway::fromServer(std::string_view line, Millis now, GatewayOutput& out) {
  if (login_.takeServerLine(line, out)) return;
  TranslatedServerLine translated = server_.translate(line);
  if (translated.pingToken) {
    // An earlier PING still unanswered keeps its deadline.
    if (!pendingPing_) pingDeadline_ = now + kPingGrace;
    // The newest token is the one answered. PINGs at 1000 and 20000 leave the deadline at 31000,
    // with the second token.
    pendingPing_ = translated.pingToken;
  }
  for (std::string& early : translated.toCaller) out.toCaller.push_back(std::move(early));
}

void Gateway::due(Millis now, GatewayOutput& out) {
  login_.due(now, out);
  if (!pendingPing_ || now < pingDeadline_) return;
  out.toServer.push_back("PONG :" + *pendingPing_);
  pendingPing_.reset();
}

std::optional<Millis> Gateway::nextDeadline() const {
  const std::optional<Millis> login = login_.nextDeadline();
  if (!pendingPing_) return login;
  // The earlier of the login's deadline and the PING's.
  return login ? std::min(*login, pingDeadline_) : pingDeadline_;
}

}  // namespace yarnwick::node
