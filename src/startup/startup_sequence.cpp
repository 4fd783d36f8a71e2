// PLACEHOLDER: replaced by the real implementation.
#include "startup/startup_sequence.h"
#include "core/outcomes.h"
namespace yarnwick {
void runStartupSequence(SessionState&) { throw ProgramEnd{}; }
}  // namespace yarnwick
