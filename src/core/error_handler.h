#pragma once
// The program-wide error handler and its two temporary replacements.
#include <string_view>

#include "core/exit_status.h"
#include "core/session_state.h"
#include "platform/error_numbers.h"

namespace yarnwick {

// Hands a fault to the active error target. Returns when the outcome is to
// carry on; throws RestartMainLoop or ProgramEnd otherwise.
void raiseError(SessionState& s, int errorNumber);

void armErrorTarget(SessionState& s, ErrorTarget target);

// Page 0 active and shown, window cleared, the message as a line (and the
// detail, when there is one, as a second line), then the end of the program
// with the status (throws ProgramEnd).
[[noreturn]] void endWithFatalMessage(SessionState& s, std::string_view message, ExitStatus status,
                                      std::string_view detail = "");

}  // namespace yarnwick
