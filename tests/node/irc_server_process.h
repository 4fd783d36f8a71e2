#pragma once
// A real IRC server started for one test and ended with it: no channels,
// nicknames as long as today's networks allow.
#include "support/irc_server.h"

namespace yarnwick::node::testing {

using yarnwick::testing::serverInstalled;
using yarnwick::testing::ServerKind;

class IrcServerProcess : public yarnwick::testing::IrcServer {
 public:
  static constexpr const char* kName = yarnwick::testing::kServerName;
  static constexpr const char* kDescription = yarnwick::testing::kServerDescription;

  explicit IrcServerProcess(ServerKind kind) : IrcServer(kind, {.nickLength = 30}) {}
};

}  // namespace yarnwick::node::testing
