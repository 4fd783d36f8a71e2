#include "node/gateway.h"

#include "node/client_line_translator.h"

namespace yarnwick::node {

void Gateway::serverOpened(Millis /*now*/, GatewayOutput& /*out*/) {}

void Gateway::fromCaller(std::string_view line, Millis /*now*/, GatewayOutput& out) {
  if (clientCommandWord(line) == "pong") pendingPing_.reset();
  out.toServer.push_back(translateClientLine(line));
}

void Gateway::fromServer(std::string_view line, Millis now, GatewayOutput& out) {
  TranslatedServerLine translated = server_.translate(line);
  if (translated.pingToken) {
    // An earlier PING still unanswered keeps its deadline.
    if (!pendingPing_) pingDeadline_ = now + kPingGrace;
    pendingPing_ = translated.pingToken;
  }
  for (std::string& early : translated.toCaller) out.toCaller.push_back(std::move(early));
}

void Gateway::due(Millis now, GatewayOutput& out) {
  if (!pendingPing_ || now < pingDeadline_) return;
  out.toServer.push_back("PONG :" + *pendingPing_);
  pendingPing_.reset();
}

std::optional<Millis> Gateway::nextDeadline() const {
  if (!pendingPing_) return std::nullopt;
  return pingDeadline_;
}

}  // namespace yarnwick::node
