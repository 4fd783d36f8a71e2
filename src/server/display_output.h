#pragma once
// Printing a handled line in the conversation, with its continuation marks.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// Shows a handled line in the scrolling area (and the log while recording),
// unless the handler suppressed it.
void writeDisplayLine(SessionState& s, std::string displayText, std::string remainder);

}  // namespace yarnwick
