#pragma once
// A real IRC server started for one test and ended with it: no channels,
// nicknames as long as today's networks allow.
#include <string>

#include "support/irc_server.h"

namespace yarnwick::node::testing {

using yarnwick::testing::serverInstalled;
using yarnwick::testing::ServerKind;

class IrcServerProcess : public yarnwick::testing::IrcServer {
 public:
  static constexpr const char* kName = yarnwick::testing::kServerName;
  static constexpr const char* kDescription = yarnwick::testing::kServerDescription;

  explicit IrcServerProcess(ServerKind kind) : IrcServer(kind, {.nickLength = 30}) {}
  // Taking only TLS on its port, with this certificate and key.
  IrcServerProcess(ServerKind kind, const std::string& certFile, const std::string& keyFile)
      : IrcServer(kind, {.nickLength = 30, .tlsCertFile = certFile, .tlsKeyFile = keyFile}) {}
};

}  // namespace yarnwick::node::testing
