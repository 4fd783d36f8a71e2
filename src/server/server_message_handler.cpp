// PLACEHOLDER: replaced by the real implementation.
#include "server/server_message_handler.h"
namespace yarnwick {
void handleServerLine(SessionState&, const std::string&) {}
}  // namespace yarnwick
