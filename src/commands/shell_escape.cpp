// PLACEHOLDER: replaced by the real implementation.
#include "commands/shell_escape.h"
namespace yarnwick {
void runShellEscape(SessionState&, const std::string&, bool) {}
}  // namespace yarnwick
