/*
 * Draws the last screen and throws ProgramEnd, which runUntilProgramEnd turns into the exit
 * status.
 */
#include "commands/closing_screen.h"

#include <string>

#include "session/identity.h"
#include "session/outcomes.h"

namespace yarnwick {

void showClosingScreen(SessionState& s) {
  TextConsole& console = s.platform.console;
  // textLeftAfterEnd copies this text to the shell only when page 0 is shown.
  console.selectPages(0, 0);
  console.clearWindow();
  console.print(std::string(kTitleText) + std::string(kBuildDate), true);
  console.print(kNoticeText, true);
  console.locate(22, 1);
  throw ProgramEnd{};
}

}  // namespace yarnwick
