#pragma once
// The working values of one received line while it is handled. Nothing of
// them is carried to the next line.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

struct ServerLineValues {
  std::string line;           // as received, still ending with its carriage return
  std::string displayText;    // what is shown; starts as the whole line
  std::string remainder;      // what is left to take apart; emptied to show nothing
  std::string firstWord;      // the line up to its first blank
  std::string sender;         // prefixed lines: the first word without its colon
  std::string commandWord;    // prefixed lines: the word after the sender
  bool alreadyShown = false;  // a nickname change prints its own line
};

// Works on the values of one line: sets the display text and the remainder.
using LineHandler = void (*)(SessionState& s, ServerLineValues& v);

}  // namespace yarnwick
