#pragma once
// The steps from the program's start to the first pass of the main loop.
#include "session/session_state.h"

namespace yarnwick {

// The program's entry: configuration, nickname, session page, serial port,
// banner, then the connection script. Returns when the session page stands
// ready for the main loop.
void runStartupSequence(SessionState& s);

}  // namespace yarnwick
