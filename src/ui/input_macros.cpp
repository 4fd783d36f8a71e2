// PLACEHOLDER: replaced by the real implementation.
#include "ui/input_macros.h"
namespace yarnwick {
std::string expandMacros(const SessionState&, std::string line) { return line; }
}  // namespace yarnwick
