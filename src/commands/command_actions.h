/*
 * Declares the actions the command table points to. They share the signature of CommandAction, so
 * dispatchCommand can call whichever entry it found with the split line and that entry's prefix.
 * call.line is a view of the caller's text, so an action must copy what it keeps.
 */
#pragma once
// What each slash command does. Every action sends at most one protocol
// line, built from its prefix and the arguments exactly as trimmed.
#include <string_view>

#include "commands/command_line.h"
#include "session/session_state.h"

namespace yarnwick::command {

// Serves several entries that differ in their prefix. With the empty prefix of /quote the
// arguments are the whole protocol line.
void sendWithArguments(SessionState& s, const CommandCall& call, std::string_view prefix);
void sendPrefixAlone(SessionState& s, const CommandCall& call, std::string_view prefix);
void away(SessionState& s, const CommandCall& call, std::string_view prefix);
void clear(SessionState& s, const CommandCall& call, std::string_view prefix);
void exec(SessionState& s, const CommandCall& call, std::string_view prefix);
void finger(SessionState& s, const CommandCall& call, std::string_view prefix);
// Holds up the main loop while the help is read, and may leave by throwing RestartMainLoop.
void help(SessionState& s, const CommandCall& call, std::string_view prefix);
void ignore(SessionState& s, const CommandCall& call, std::string_view prefix);
void list(SessionState& s, const CommandCall& call, std::string_view prefix);
void log(SessionState& s, const CommandCall& call, std::string_view prefix);
void msg(SessionState& s, const CommandCall& call, std::string_view prefix);
void names(SessionState& s, const CommandCall& call, std::string_view prefix);
void nick(SessionState& s, const CommandCall& call, std::string_view prefix);
void part(SessionState& s, const CommandCall& call, std::string_view prefix);
void query(SessionState& s, const CommandCall& call, std::string_view prefix);
// Does not return: showClosingScreen ends it with ProgramEnd.
void quit(SessionState& s, const CommandCall& call, std::string_view prefix);
void who(SessionState& s, const CommandCall& call, std::string_view prefix);

}  // namespace yarnwick::command
