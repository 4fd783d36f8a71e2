#pragma once
#include <string>

#include "core/session_state.h"

namespace yarnwick {

// Pages through one help topic on page 0 and returns to the session page.
void showHelp(SessionState& s, std::string topic);
// Closes the help file if one is open, re-arms the program-wide error target
// and returns to the session page at the saved row.
void leaveHelpPage(SessionState& s);

}  // namespace yarnwick
