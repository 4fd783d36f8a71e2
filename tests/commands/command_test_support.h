#pragma once
// Runs typed command lines through the dispatcher on a scenario's session.
#include <string>

#include "commands/command_dispatcher.h"
#include "support/scenario.h"

namespace yarnwick::testing {

// The keep-alive line the help viewer and the shell escape send while they
// keep the client off the serial line.
inline const std::string kPong = "PONG irc.tolva.net\r";

// Dispatches the line as the editor hands it over. A recognised line is
// used up, so a line passed by non-const reference is emptied then and left
// as it was otherwise.
inline RunEnd dispatch(Scenario& t, std::string& line) {
  return t.run([&] {
    if (dispatchCommand(t.s, line)) line.clear();
  });
}

inline RunEnd dispatch(Scenario& t, const std::string& typed) {
  std::string line = typed;
  return dispatch(t, line);
}

// A session page with one line of conversation, the saved row below it.
inline void prepareSession(Scenario& t, const std::string& conversation) {
  t.startSession();
  t.console.print(conversation, true);
  t.s.savedRow = t.console.cursorRow();
}

}  // namespace yarnwick::testing
