#pragma once
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// Where typed text goes, and the value of $T: the private partner while one
// is set, otherwise the current channel.
const std::string& messageTarget(const SessionState& s);

// Replaces $S, $Q, $+, $N and $T with the session's current values.
std::string expandMacros(const SessionState& s, std::string line);

}  // namespace yarnwick
