#pragma once
#include "core/session_state.h"

namespace yarnwick {

// Dials, answers the terminal server, asks for the telnet connection,
// registers and enters the main loop.
[[noreturn]] void runConnectionScript(SessionState& s);

}  // namespace yarnwick
