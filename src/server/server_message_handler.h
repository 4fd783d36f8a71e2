#pragma once
// The dispatch of a received line to the handler of its kind.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// Decides what becomes of one received line and shows it.
void handleServerLine(SessionState& s, const std::string& line);

}  // namespace yarnwick
