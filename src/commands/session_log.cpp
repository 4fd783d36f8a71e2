// PLACEHOLDER: replaced by the real implementation.
#include "commands/session_log.h"
namespace yarnwick {
void toggleRecording(SessionState&) {}
void copyLogLine(SessionState&, std::string_view) {}
}  // namespace yarnwick
