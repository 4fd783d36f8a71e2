#pragma once
// The dialogue with the modem and the terminal server that reaches IRC.
#include "session/session_state.h"

namespace yarnwick {

// Dials, answers the terminal server, asks for the telnet connection,
// registers and draws the session page; the main loop comes next.
void runConnectionScript(SessionState& s);

}  // namespace yarnwick
