#pragma once
// The slash commands: each entry lists the accepted forms of its command
// word and the action that carries it out.
#include <array>
#include <span>
#include <string_view>

#include "commands/command_line.h"
#include "session/session_state.h"

namespace yarnwick {

// An action receives the taken-apart line and the fixed start of the
// protocol line its command sends ("" when it sends none of its own).
using CommandAction = void (*)(SessionState& s, const CommandCall& call, std::string_view prefix);

struct CommandEntry {
  std::array<std::string_view, 4> forms;  // lower case; unused places empty
  std::string_view prefix;
  CommandAction action;
};

// The 26 entries in the order they are tried.
std::span<const CommandEntry> commandTable();

// The entry one of whose forms equals the command word exactly; null if none.
const CommandEntry* findCommand(std::string_view word);

}  // namespace yarnwick
