#include "app/entered_line.h"

#include <string>

#include "commands/command_dispatcher.h"
#include "ui/input_macros.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

bool isCommand(const std::string& line) {
  return !line.empty() && line.front() == '/';
}

// A line the dispatcher did not take is reported on the saved row, which
// stays where it is, so the next output in the scrolling area goes there.
void reportInvalidCommand(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.locate(s.savedRow, 1);
  console.printLine("*** Invalid Command: " + s.enteredLine);
}

// Typed text goes to the private partner while one is set, otherwise to
// the current channel. It carries its own carriage return and is not shown
// until the terminal server echoes it.
AfterEnteredLine sendTypedText(SessionState& s) {
  if (s.enteredLine.empty()) return AfterEnteredLine::NextPass;
  if (s.enteredLine == "\r") return AfterEnteredLine::ServeSerialLine;
  const std::string& target = messageTarget(s);
  if (target.empty()) {
    s.platform.console.printLine("*** Cannot send text to channel 0.");
    return AfterEnteredLine::NextPass;
  }
  s.platform.serial.sendText("privmsg " + target + " " + s.enteredLine + "\r");
  return AfterEnteredLine::ServeSerialLine;
}

}  // namespace

AfterEnteredLine actOnEnteredLine(SessionState& s, std::string line) {
  s.enteredLine = expandMacros(s, std::move(line));
  if (!isCommand(s.enteredLine)) {
    redrawStatusLine(s);
    return sendTypedText(s);
  }
  if (!dispatchCommand(s, s.enteredLine)) reportInvalidCommand(s);
  // A command line is used up, known or not.
  s.enteredLine.clear();
  redrawStatusLine(s);
  return AfterEnteredLine::NextPass;
}

}  // namespace yarnwick
