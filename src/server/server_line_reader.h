#pragma once
// Reading the server's lines off the serial line, one at a time.
#include <optional>
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// Gathers one line from the serial line up to its line feed; no line when
// nothing waits or the line stalled.
std::optional<std::string> readServerLine(SessionState& s);
void stripControlBytes(std::string& line);

}  // namespace yarnwick
