#pragma once
#include <string>

#include "core/session_state.h"

namespace yarnwick {

// Pages through one help topic on page 0 and returns to the session page.
void showHelp(SessionState& s, std::string topic);

}  // namespace yarnwick
