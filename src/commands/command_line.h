#pragma once
// One command line taken apart the way the dispatcher reads it.
#include <string>
#include <string_view>

namespace yarnwick {

struct CommandCall {
  std::string_view line;  // the line as typed
  std::string word;       // before the first blank, a to z in lower case
  std::string arguments;  // after the first blank, trimmed, case as typed
  bool hasBlank = false;  // the line holds a blank, even when the arguments are empty
};

// Splits a line at its first blank. Only blanks are trimmed; tabs stay.
CommandCall splitCommandLine(std::string_view line);

}  // namespace yarnwick
