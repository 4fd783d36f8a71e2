#pragma once
#include "session/session_state.h"

namespace yarnwick {

// Dials, answers the terminal server, asks for the telnet connection,
// registers and draws the session page; the main loop comes next.
void runConnectionScript(SessionState& s);

}  // namespace yarnwick
