#pragma once
// The answer that keeps the link to the server alive.
#include "session/session_state.h"

namespace yarnwick {

// "PONG " and the server host: tells the server the client is still there,
// in answer to its PING and while the help viewer or the shell escape keeps
// the client off the serial line.
void sendKeepAlive(SessionState& s);

}  // namespace yarnwick
