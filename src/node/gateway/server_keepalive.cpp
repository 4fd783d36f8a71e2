#include "node/gateway/server_keepalive.h"

#include "node/gateway/client_line_translator.h"

namespace yarnwick::node {

std::string pongFor(std::string_view token) {
  return "PONG :" + std::string(token);
}

bool isCallersPong(std::string_view callerLine) {
  return clientCommandWord(callerLine) == "pong";
}

}  // namespace yarnwick::node
