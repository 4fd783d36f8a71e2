#pragma once
// The shell escape, /exec.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// /exec: runs a command (or an interactive interpreter) and returns to the
// session page after a key. hasBlank is true when the command line held a
// blank, even with empty arguments.
void runShellEscape(SessionState& s, const std::string& arguments, bool hasBlank);

}  // namespace yarnwick
