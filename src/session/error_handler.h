#pragma once
// The program-wide error handler and its three temporary replacements: one
// while ircrc is read (Configuration), one while a help topic is open
// (HelpFile, whose route the help viewer brings) and one while the shell
// escape starts its command (ShellCommand). docs/design.md lays out which
// faults lead where.
#include <string_view>

#include "platform/error_numbers.h"
#include "session/exit_status.h"
#include "session/session_state.h"

namespace yarnwick {

// Hands a fault to the active error target. Returns when the outcome is to
// carry on; throws RestartMainLoop or ProgramEnd otherwise.
void raiseError(SessionState& s, int errorNumber);

// A target that is armed with a route hands its faults to it; the route
// returns to carry on or throws. The help viewer brings its own.
void armErrorTarget(SessionState& s, ErrorTarget target, FaultRoute route = nullptr);

// Page 0 active and shown, window cleared, the message as a line (and the
// detail, when there is one, as a second line), then the end of the program
// with the status (throws ProgramEnd).
[[noreturn]] void endWithFatalMessage(SessionState& s, std::string_view message, ExitStatus status,
                                      std::string_view detail = "");

}  // namespace yarnwick
