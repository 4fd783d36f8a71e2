#pragma once
#include "core/session_state.h"

namespace yarnwick {

// "PONG " and the server host: tells the server the client is still there
// while the help viewer or the shell escape keeps it off the serial line.
void sendKeepAlive(SessionState& s);

}  // namespace yarnwick
