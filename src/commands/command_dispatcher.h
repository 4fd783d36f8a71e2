#pragma once
// The slash commands, looked up in their table and carried out.
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

// Carries out a line that begins with "/". True when a command has the
// line's command word; false leaves the line for the caller to report.
bool dispatchCommand(SessionState& s, std::string_view commandLine);

}  // namespace yarnwick
