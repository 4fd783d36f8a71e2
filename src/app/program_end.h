#pragma once
// Runs the program and turns every way it can end into an exit status with
// the last text on page 0, so the terminal is always restored afterwards.
#include <functional>

#include "session/session_state.h"

namespace yarnwick {

// Runs `program` until it ends. A failure no service reported ends the
// program through the program-wide handler as well: lack of memory as "out
// of memory", anything else as an internal error.
int runUntilProgramEnd(SessionState& s, const std::function<void()>& program);

}  // namespace yarnwick
