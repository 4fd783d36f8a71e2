// PLACEHOLDER: replaced by the real implementation.
#include "server/display_output.h"
namespace yarnwick {
void writeDisplayLine(SessionState&, std::string, std::string) {}
}  // namespace yarnwick
