// PLACEHOLDER: replaced by the real implementation.
#include "server/server_line_reader.h"
namespace yarnwick {
std::optional<std::string> readServerLine(SessionState&) { return std::nullopt; }
void stripControlBytes(std::string&) {}
}  // namespace yarnwick
