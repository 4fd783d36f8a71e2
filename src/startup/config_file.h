#pragma once
// The ircrc: twenty lines, each known by its place.
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

// Reads the 20-line ircrc into s.rc and the function-key texts.
void readConfigFile(SessionState& s, std::string_view fileName);

}  // namespace yarnwick
