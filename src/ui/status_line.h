#pragma once
// The status line and the prompt row, and where the conversation goes on.
#include "session/session_state.h"

namespace yarnwick {

// Redraws the status line (row 24) and the prompt row (row 25), leaves the
// scrolling window at rows 1 to 23 and the cursor at the saved position.
void redrawStatusLine(SessionState& s);
// Saves where output continues in the scrolling area: the start of the row
// the cursor is on, to which the next redraw of the status line returns.
void saveOutputPosition(SessionState& s);

}  // namespace yarnwick
