#pragma once
// What the client leaves in the terminal for the shell, read in the pane.
#include <gtest/gtest.h>

#include "e2e/client_fixture.h"

namespace yarnwick::e2e {

// Run in the pane once the program has left the terminal: the terminal's modes.
inline constexpr const char* kRecordTerminal = "stty -a > stty-after.txt";

// The terminal as the shell needs it, by what kRecordTerminal wrote: line
// editing, echo and signals on, the normal screen shown and the cursor
// visible. Asked while the pane's shell still runs: a dead pane no longer
// shows its cursor.
::testing::AssertionResult terminalRestored(const ClientRun& run);

}  // namespace yarnwick::e2e
