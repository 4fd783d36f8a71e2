#pragma once
// Sending a private message typed as /msg TARGET TEXT.
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

// /msg TARGET TEXT, taken from the line as typed: the target is the word
// after the first blank, the text everything after the next blank, trailing
// blanks included. The line carries its own CR LF. A line with fewer than
// two blanks sends nothing.
void sendPrivateMessage(SessionState& s, std::string_view line, std::string_view prefix);

}  // namespace yarnwick
