#include "app/program_end.h"

#include <exception>
#include <new>

#include "session/error_handler.h"
#include "session/outcomes.h"

namespace yarnwick {
namespace {

// The step that failed has been left already, so whatever it was doing (the
// configuration reader or the help viewer included) the program-wide
// handler decides, and its fatal rows end the program.
int endThroughProgramWideHandler(SessionState& s, int errorNumber) {
  armErrorTarget(s, ErrorTarget::ProgramWide);
  try {
    raiseError(s, errorNumber);
  } catch (const ProgramEnd& end) {
    return end.exitStatus;
  }
  return 1;  // not reached: both numbers are fatal
}

}  // namespace

int runUntilProgramEnd(SessionState& s, const std::function<void()>& program) {
  try {
    program();
  } catch (const ProgramEnd& end) {
    return end.exitStatus;
  } catch (const std::bad_alloc&) {
    return endThroughProgramWideHandler(s, error::kOutOfMemory);
  } catch (const std::exception&) {
    return endThroughProgramWideHandler(s, error::kInternalError);
  }
  return 0;
}

}  // namespace yarnwick
