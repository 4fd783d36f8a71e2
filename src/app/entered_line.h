#pragma once
// What the main loop does with a line the editor has returned: the input
// macros, the command dispatcher, the status-line redraw, and typed text
// sent to the private partner or the current channel.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

enum class AfterEnteredLine {
  ServeSerialLine,  // the pass goes on to the serial line
  NextPass,         // the pass ends here
};

// Acts on a finished line of the editor.
AfterEnteredLine actOnEnteredLine(SessionState& s, std::string line);

}  // namespace yarnwick
