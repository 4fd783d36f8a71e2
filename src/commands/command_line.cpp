#include "commands/command_line.h"

namespace yarnwick {
namespace {

std::string trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

CommandCall splitCommandLine(std::string_view line) {
  CommandCall call;
  call.line = line;
  const std::size_t blank = line.find(' ');
  call.hasBlank = blank != std::string_view::npos;
  // The word ends at the first blank, so it holds none to trim.
  call.word = lowerCase(std::string(line.substr(0, blank)));
  if (call.hasBlank) call.arguments = trimBlanks(line.substr(blank + 1));
  return call;
}

}  // namespace yarnwick
