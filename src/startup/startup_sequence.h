#pragma once
#include "core/session_state.h"

namespace yarnwick {

// The program's entry: configuration, nickname, session page, serial port,
// banner, then the connection script. Returns only by ProgramEnd.
[[noreturn]] void runStartupSequence(SessionState& s);

}  // namespace yarnwick
