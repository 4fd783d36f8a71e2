#pragma once
// The input line's editor, which owns row 25 while a line is typed.
#include <string>
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

enum class EditOutcome {
  Line,       // the finished line (possibly empty) is in EditedLine::line
  Abandoned,  // Alt-H: the help viewer ran and nothing is to be done with a line
};

struct EditedLine {
  EditOutcome outcome = EditOutcome::Line;
  std::string line;  // empty when abandoned
};

// Carries out a command line. The hot keys Alt-C, Alt-H and Alt-Q stand for
// /clear, /help and /quit; the caller hands in the command dispatcher, which
// sits in a layer above the editor.
using CommandRunner = bool (*)(SessionState& s, std::string_view commandLine);

// Edits one line on row 25, starting with a key or a recalled text.
EditedLine editLine(SessionState& s, const std::string& firstText, CommandRunner runCommand);

}  // namespace yarnwick
