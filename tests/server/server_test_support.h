#pragma once
// Runs received lines through the message handler the way the main loop
// does: the handler prints at the saved cursor position, then column 1 and
// the cursor's row become the saved position.
#include <string>

#include "server/server_message_handler.h"
#include "support/scenario.h"

namespace yarnwick::testing {

// Hands one line, given without its line end, to the handler with the
// carriage return the reader keeps.
inline RunEnd handleReceived(Scenario& t, const std::string& line) {
  const RunEnd end = t.run([&] { handleServerLine(t.s, line + "\r"); });
  if (end != RunEnd::ProgramEnd) {
    t.s.savedRow = t.console.cursorRow();
  }
  return end;
}

// A session on its chat page with the usual values: nickname me, channel #pc.
inline void startChatSession(Scenario& t) {
  t.startSession();
  t.s.currentChannel = "#pc";
}

}  // namespace yarnwick::testing
