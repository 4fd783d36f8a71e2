// PLACEHOLDER: replaced by the real implementation.
#include "commands/command_dispatcher.h"
namespace yarnwick {
void dispatchCommand(SessionState&, std::string&) {}
}  // namespace yarnwick
