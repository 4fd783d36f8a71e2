#pragma once
// The session's main loop, a key or a received line a pass.
#include "session/session_state.h"

namespace yarnwick {

// The session's loop: keyboard, then serial line, for ever.
[[noreturn]] void runMainLoop(SessionState& s);
// One pass; returns true when it found nothing to do.
bool runMainLoopPass(SessionState& s);

}  // namespace yarnwick
