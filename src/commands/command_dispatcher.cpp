#include "commands/command_dispatcher.h"

#include "commands/command_line.h"
#include "commands/command_table.h"

namespace yarnwick {
namespace {

// Runs the command the line names; false when no command has that word.
bool carryOut(SessionState& s, std::string_view line) {
  const CommandCall call = splitCommandLine(line);
  const CommandEntry* entry = findCommand(call.word);
  if (entry == nullptr) return false;
  entry->action(s, call, entry->prefix);
  return true;
}

}  // namespace

void dispatchCommand(SessionState& s, std::string& commandLine) {
  if (carryOut(s, commandLine)) commandLine.clear();
}

}  // namespace yarnwick
