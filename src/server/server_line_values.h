#pragma once
// The working values of one received line while it is handled. Nothing of
// them is carried to the next line; the line itself is the caller's, and
// outlives them.
#include <string>
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

struct ServerLineValues {
  std::string_view line;    // as received, still ending with its carriage return
  std::string displayText;  // what is shown; starts as the whole line
  std::string remainder;    // what is left to take apart; nothing left, nothing shown
  std::string firstWord;    // the line up to its first blank
  std::string sender;       // prefixed lines: the first word without its colon
  std::string commandWord;  // prefixed lines: the word after the sender
};

// What becomes of a line once its handler is done.
enum class LineFate {
  Show,          // the display text, unless nothing is left of the remainder
  Hide,          // an echo, a keep-alive, a line of the ignored nickname
  AlreadyShown,  // the handler printed the line itself
};

// Works on the values of one line: sets the display text and the remainder.
using LineHandler = LineFate (*)(SessionState& s, ServerLineValues& v);

}  // namespace yarnwick
