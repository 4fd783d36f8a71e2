#pragma once
// The paged viewer of the help topics.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// Pages through one help topic on page 0 and returns to the session page.
void showHelp(SessionState& s, std::string topic);
// Arms the error target under which a fault closes the help file if one is
// open, re-arms the program-wide target, returns to the session page at the
// saved row with "*** Help file not found." and restarts the main loop.
void armHelpFileTarget(SessionState& s);

}  // namespace yarnwick
