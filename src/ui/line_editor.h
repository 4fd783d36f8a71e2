#pragma once
#include <string>

#include "core/session_state.h"

namespace yarnwick {

enum class EditOutcome {
  Line,       // the finished line (possibly empty) is in s.keyText
  Abandoned,  // Alt-H: the help viewer ran and nothing is to be done with a line
};

// Edits one line on row 25, starting with a key or a recalled text.
EditOutcome editLine(SessionState& s, std::string firstText);

}  // namespace yarnwick
