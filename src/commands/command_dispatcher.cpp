#include "commands/command_dispatcher.h"

#include "commands/command_line.h"
#include "commands/command_table.h"

namespace yarnwick {

void dispatchCommand(SessionState& s, std::string& commandLine) {
  const CommandEntry* entry = nullptr;
  {
    const CommandCall call = splitCommandLine(commandLine);
    entry = findCommand(call.word);
    if (entry == nullptr) return;
    entry->action(s, call, entry->prefix);
  }
  commandLine.clear();
}

}  // namespace yarnwick
