// PLACEHOLDER: replaced by the real implementation.
#include "core/main_loop.h"
#include "core/outcomes.h"
namespace yarnwick {
bool runMainLoopPass(SessionState& s) {
  s.platform.system.waitForInput(1.0);
  return true;
}
void runMainLoop(SessionState& s) {
  for (;;) {
    try {
      runMainLoopPass(s);
    } catch (const RestartMainLoop&) {
    }
  }
}
}  // namespace yarnwick
