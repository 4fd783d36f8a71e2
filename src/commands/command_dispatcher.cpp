/*
 * Splits the line, looks up its word and runs the entry's action. An action may throw
 * RestartMainLoop or ProgramEnd, and then no result reaches the caller.
 */
#include "commands/command_dispatcher.h"

#include "commands/command_line.h"
#include "commands/command_table.h"

namespace yarnwick {
bool dispatchCommand(SessionState& s, std::string_view commandLine) {
  const CommandCall call = splitCommandLine(commandLine);
  const CommandEntry* entry = findCommand(call.word);
  if (entry == nullptr) return false;
  entry->action(s, call, entry->prefix);
  return true;
}

}  // namespace yarnwick
