#include "node/gateway.h"

#include "node/client_line_translator.h"

namespace yarnwick::node {

std::string Gateway::fromCaller(std::string_view line) {
  if (clientCommandWord(line) == "pong") pendingPing_.reset();
  return translateClientLine(line);
}

std::vector<std::string> Gateway::fromServer(std::string_view line, Millis now) {
  TranslatedServerLine translated = server_.translate(line);
  if (translated.pingToken) {
    // An earlier PING still unanswered keeps its deadline.
    if (!pendingPing_) pingDeadline_ = now + kPingGrace;
    pendingPing_ = translated.pingToken;
  }
  return std::move(translated.toCaller);
}

std::vector<std::string> Gateway::due(Millis now) {
  if (!pendingPing_ || now < pingDeadline_) return {};
  std::vector<std::string> lines{"PONG :" + *pendingPing_};
  pendingPing_.reset();
  return lines;
}

std::optional<Millis> Gateway::nextDeadline() const {
  if (!pendingPing_) return std::nullopt;
  return pingDeadline_;
}

}  // namespace yarnwick::node
