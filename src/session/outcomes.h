#pragma once
// How control leaves the step that raised an error when the handler does
// not carry on. Both are thrown by the error handler and caught where the
// outcome lands: the main loop for a restart, the program's entry for the end.

#include "session/exit_status.h"

namespace yarnwick {

// Abandon everything in progress and begin a new pass of the main loop.
struct RestartMainLoop {};

// The program ends; the last text has already been printed on page 0.
struct ProgramEnd {
  int exitStatus = exitCode(ExitStatus::Quit);
};

}  // namespace yarnwick
