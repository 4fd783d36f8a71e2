/*
 * Sends one PONG line at each call, without checking for a PING.
 */
#include "session/keep_alive.h"

namespace yarnwick {

void sendKeepAlive(SessionState& s) {
  s.platform.serial.sendLine("PONG " + s.rc.serverHost);
}

}  // namespace yarnwick
