#pragma once
// The screen a session ends on when the user ends it.
#include "session/session_state.h"

namespace yarnwick {

// The last screen of a session ended by the user: the title lines on a
// cleared page 0, the cursor on row 22, then the end of the program.
[[noreturn]] void showClosingScreen(SessionState& s);

}  // namespace yarnwick
