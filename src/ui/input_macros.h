#pragma once
#include <string>

#include "core/session_state.h"

namespace yarnwick {

// Replaces $S, $Q, $+, $N and $T with the session's current values.
std::string expandMacros(const SessionState& s, std::string line);

}  // namespace yarnwick
