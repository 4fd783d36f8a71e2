#include "commands/shell_escape.h"

#include "session/error_handler.h"
#include "session/keep_alive.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

// The interpreter named by COMSPEC runs the arguments after " /C ", or
// runs on its own for an interactive session; without COMSPEC the
// arguments are the whole command.
std::string commandText(SessionState& s, const std::string& arguments, bool hasBlank) {
  const std::string interpreter = s.platform.system.environment("COMSPEC");
  if (interpreter.empty()) return arguments;
  if (!hasBlank) return interpreter;
  return interpreter + " /C " + arguments;
}

// A command interpreter that cannot be started is passed over so that the
// user still gets the prompt and the way back; short memory ends the program.
void runCommand(SessionState& s, const std::string& text) {
  armErrorTarget(s, ErrorTarget::ShellCommand);
  s.platform.system.runCommand(" " + text);
  armErrorTarget(s, ErrorTarget::ProgramWide);
}

}  // namespace

void runShellEscape(SessionState& s, const std::string& arguments, bool hasBlank) {
  TextConsole& console = s.platform.console;
  console.selectPages(0, 0);
  console.clearWindow();
  const std::string text = commandText(s, arguments, hasBlank);
  sendKeepAlive(s);
  runCommand(s, text);
  console.print("", true);
  console.print("*** Press [Enter] to continue.", false);
  sendKeepAlive(s);
  console.waitForKey();  // the key stays for the line editor
  console.clearWindow();
  console.selectPages(1, 1);
  redrawStatusLine(s);
}

}  // namespace yarnwick
