#pragma once
#include <string>

#include "core/session_state.h"

namespace yarnwick {

// Carries out a line that begins with "/". Empties the line when the command
// was recognised and leaves it untouched otherwise.
void dispatchCommand(SessionState& s, std::string& commandLine);

}  // namespace yarnwick
