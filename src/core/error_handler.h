#pragma once
// The program-wide error handler and its two temporary replacements.
#include <string_view>

#include "core/session_state.h"
#include "platform/error_numbers.h"

namespace yarnwick {

// Hands a fault to the active error target. Returns when the outcome is to
// carry on; throws RestartMainLoop or ProgramEnd otherwise.
void raiseError(SessionState& s, int errorNumber);

void armErrorTarget(SessionState& s, ErrorTarget target);

// Page 0 active and shown, window cleared, the message as a line, then the
// end of the program (throws ProgramEnd).
[[noreturn]] void endWithFatalMessage(SessionState& s, std::string_view message);

}  // namespace yarnwick
