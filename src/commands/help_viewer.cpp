// PLACEHOLDER: replaced by the real implementation.
#include "commands/help_viewer.h"
namespace yarnwick {
void showHelp(SessionState&, std::string) {}
}  // namespace yarnwick
