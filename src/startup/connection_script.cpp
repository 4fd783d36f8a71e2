// PLACEHOLDER: replaced by the real implementation.
#include "startup/connection_script.h"
#include "core/main_loop.h"
namespace yarnwick {
void runConnectionScript(SessionState& s) { runMainLoop(s); }
}  // namespace yarnwick
