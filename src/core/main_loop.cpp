#include "core/main_loop.h"

#include <string>

#include "commands/command_dispatcher.h"
#include "core/outcomes.h"
#include "server/server_line_reader.h"
#include "server/server_message_handler.h"
#include "ui/input_macros.h"
#include "ui/line_editor.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

// Longest sleep of an idle pass; the sleep ends early when a key or a
// received byte arrives.
constexpr double kIdleSleep = 1.0;

// Whether a pass goes on to the serial line after the keyboard.
enum class PassGoesOn { ToSerialLine, ToNextPass };

// Where output continues in the scrolling area.
void saveCursorRow(SessionState& s) {
  s.savedColumn = 1;
  s.savedRow = s.platform.console.cursorRow();
}

bool isCommand(const std::string& line) {
  return !line.empty() && line.front() == '/';
}

// A line the dispatcher did not take is reported on the saved row, which
// stays where it is, so the next output in the scrolling area goes there.
void reportInvalidCommand(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.locate(s.savedRow, 1);
  console.print("*** Invalid Command: " + s.enteredLine, true);
  s.enteredLine.clear();
}

// Typed text goes to the private partner while one is set, otherwise to
// the current channel; it is sent with its own carriage return and is not
// shown until the terminal server echoes it.
PassGoesOn sendTypedText(SessionState& s) {
  if (s.enteredLine.empty()) return PassGoesOn::ToNextPass;
  if (s.enteredLine == "\r") return PassGoesOn::ToSerialLine;
  const std::string& target = s.privatePartner.empty() ? s.currentChannel : s.privatePartner;
  if (target.empty()) {
    s.platform.console.print("*** Cannot send text to channel 0.", true);
    return PassGoesOn::ToNextPass;
  }
  s.platform.serial.sendText("privmsg " + target + " " + s.enteredLine + "\r");
  return PassGoesOn::ToSerialLine;
}

// From a waiting key to a finished line and what becomes of it.
PassGoesOn serveKeyboard(SessionState& s, std::string key) {
  saveCursorRow(s);
  if (editLine(s, std::move(key)) == EditOutcome::Abandoned) return PassGoesOn::ToNextPass;
  s.keyText = expandMacros(s, std::move(s.keyText));
  s.enteredLine = s.keyText;
  if (isCommand(s.enteredLine)) dispatchCommand(s, s.enteredLine);
  if (isCommand(s.enteredLine)) reportInvalidCommand(s);
  redrawStatusLine(s);
  return sendTypedText(s);
}

void serveSerialLine(SessionState& s) {
  if (std::optional<std::string> line = readServerLine(s)) handleServerLine(s, *line);
  saveCursorRow(s);
}

}  // namespace

bool runMainLoopPass(SessionState& s) {
  std::string key = s.platform.console.readKey();
  const bool keyWaited = !key.empty();
  if (keyWaited && serveKeyboard(s, std::move(key)) == PassGoesOn::ToNextPass) return false;
  if (s.platform.serial.bytesWaiting() == 0) return !keyWaited;
  serveSerialLine(s);
  return false;
}

void runMainLoop(SessionState& s) {
  s.mainLoopStarted = true;
  for (;;) {
    try {
      if (runMainLoopPass(s)) s.platform.system.waitForInput(kIdleSleep);
    } catch (const RestartMainLoop&) {
      // Whatever was in progress is abandoned; the next pass begins afresh
      // with the screen and the session values as they are.
    }
  }
}

}  // namespace yarnwick
