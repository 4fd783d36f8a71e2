#include "commands/command_line.h"

#include "base/ascii_text.h"

namespace yarnwick {

CommandCall splitCommandLine(std::string_view line) {
  CommandCall call;
  call.line = line;
  const std::size_t blank = line.find(' ');
  call.hasBlank = blank != std::string_view::npos;
  // The word ends at the first blank, so it holds none to trim.
  call.word = lowerCase(line.substr(0, blank));
  if (call.hasBlank) call.arguments = trimmed(line.substr(blank + 1));
  return call;
}

}  // namespace yarnwick
