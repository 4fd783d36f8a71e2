#include "app/main_loop.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "app/entered_line.h"
#include "commands/command_dispatcher.h"
#include "server/server_line_reader.h"
#include "server/server_message_handler.h"
#include "session/outcomes.h"
#include "ui/line_editor.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

// The sleep of an idle pass has no time limit: it ends as soon as a key (a
// lone Esc included, once its delay is over), a received byte or a signal
// waits, and nothing else in a pass changes with time. A limit would only
// cost a timer on every sleep.
constexpr double kIdleSleep = std::numeric_limits<double>::infinity();

// From a waiting key to a finished line and what becomes of it.
AfterEnteredLine serveKeyboard(SessionState& s, const std::string& key) {
  saveOutputPosition(s);
  EditedLine edited = editLine(s, key, dispatchCommand);
  if (edited.outcome == EditOutcome::Abandoned) return AfterEnteredLine::NextPass;
  return actOnEnteredLine(s, std::move(edited.line));
}

void serveSerialLine(SessionState& s) {
  if (std::optional<std::string> line = readServerLine(s)) handleServerLine(s, *line);
  saveOutputPosition(s);
}

// A fault may strike while the input row or the status line has the
// window, or another page is active: the conversation's window and page come
// back, with the cursor where the conversation continues. Where they are in
// place already, the cursor stays where the fault left it, below any message
// the handler printed.
void resumeConversation(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.setColors(7, 0);
  const bool inPlace = console.activePage() == 1 && console.shownPage() == 1 &&
                       console.windowTop() == 1 && console.windowBottom() == 23;
  if (inPlace) return;
  console.selectPages(1, 1);
  console.setWindow(1, 23);
  console.locate(std::max(s.savedRow, 1), 1);
}

}  // namespace

bool runMainLoopPass(SessionState& s) {
  std::string key = s.platform.console.readKey();
  const bool keyWaited = !key.empty();
  if (keyWaited && serveKeyboard(s, key) == AfterEnteredLine::NextPass) return false;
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
      resumeConversation(s);
    }
  }
}

}  // namespace yarnwick
