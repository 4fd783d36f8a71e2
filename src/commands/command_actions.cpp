/*
 * Carries out a slash command once dispatchCommand has split the line and found its entry. An
 * action that talks to the server joins the entry's prefix to its arguments; others change the
 * session state or the screen. savedRow is where output goes on, so the actions that clear the
 * scrolling area set it again.
 */
#include "commands/command_actions.h"

#include <string>

#include "commands/closing_screen.h"
#include "commands/help_viewer.h"
#include "commands/private_message.h"
#include "commands/shell_escape.h"
#include "session/session_log.h"
#include "ui/status_line.h"

namespace yarnwick::command {
namespace {

void send(SessionState& s, std::string_view prefix, std::string_view value) {
  std::string line(prefix);
  line += value;
  s.platform.serial.sendLine(line);
}

void clearScrollingArea(SessionState& s) {
  s.platform.console.setWindow(1, 23);
  s.platform.console.clearWindow();
}

// "*" stands for the current channel in /names and /who.
std::string channelOrStar(const SessionState& s, const std::string& arguments) {
  return arguments == "*" ? s.currentChannel : arguments;
}

}  // namespace

void sendWithArguments(SessionState& s, const CommandCall& call, std::string_view prefix) {
  send(s, prefix, call.arguments);
}

void sendPrefixAlone(SessionState& s, const CommandCall&, std::string_view prefix) {
  send(s, prefix, "");
}

void away(SessionState& s, const CommandCall& call, std::string_view prefix) {
  // "/away" without a text clears the flag, yet the prefix is still sent.
  s.awayFlag = !call.arguments.empty();
  send(s, prefix, call.arguments);
}

void clear(SessionState& s, const CommandCall&, std::string_view) {
  clearScrollingArea(s);
  // The old row belonged to the text just cleared, and reportInvalidCommand would put its notice
  // there.
  s.savedRow = 1;
}

void exec(SessionState& s, const CommandCall& call, std::string_view) {
  runShellEscape(s, call.arguments, call.hasBlank);
}

// "/f bob" sends "who bob*".
void finger(SessionState& s, const CommandCall& call, std::string_view prefix) {
  send(s, prefix, call.arguments + "*");
}

void help(SessionState& s, const CommandCall& call, std::string_view) {
  showHelp(s, call.arguments);
  // Not reached when a fault ends the help: leaveAfterFault saves the position itself and throws
  // RestartMainLoop.
  s.savedRow = s.platform.console.cursorRow();
}

void ignore(SessionState& s, const CommandCall& call, std::string_view) {
  // Holds one nickname: a second /ignore replaces the first, and a bare one empties it.
  s.ignoredNickname = call.arguments;
}

void list(SessionState& s, const CommandCall&, std::string_view prefix) {
  clearScrollingArea(s);
  send(s, prefix, "");
  s.savedRow = s.platform.console.cursorRow();
}

void log(SessionState& s, const CommandCall&, std::string_view) {
  toggleRecording(s);
}

void msg(SessionState& s, const CommandCall& call, std::string_view prefix) {
  // The whole line is passed because call.arguments has lost the blanks at its end, which belong
  // to the message.
  sendPrivateMessage(s, call.line, prefix);
}

void names(SessionState& s, const CommandCall& call, std::string_view prefix) {
  clearScrollingArea(s);
  send(s, prefix, channelOrStar(s, call.arguments));
  s.savedRow = s.platform.console.cursorRow();
}

void nick(SessionState& s, const CommandCall& call, std::string_view prefix) {
  // Must come before the next line overwrites the nickname. The new one is taken at once, without
  // waiting for the server.
  s.previousNickname = s.nickname;
  s.nickname = call.arguments;
  send(s, prefix, s.nickname);
  redrawStatusLine(s);
}

void part(SessionState& s, const CommandCall& call, std::string_view prefix) {
  // The blank decides, not the arguments: "/part" names the current channel, "/part " sends an
  // empty name.
  send(s, prefix, call.hasBlank ? call.arguments : s.currentChannel);
}

void query(SessionState& s, const CommandCall& call, std::string_view) {
  // A bare /query empties the partner, so typed text goes to the current channel again.
  s.privatePartner = call.arguments;
  redrawStatusLine(s);
}

void quit(SessionState& s, const CommandCall&, std::string_view prefix) {
  send(s, prefix, "");
  // Throws ProgramEnd, so the quit line has to be sent first.
  showClosingScreen(s);
}

void who(SessionState& s, const CommandCall& call, std::string_view prefix) {
  std::string target = channelOrStar(s, call.arguments);
  // For blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole text is erased.
  target.erase(target.find_last_not_of(' ') + 1);
  send(s, prefix, target);
}

}  // namespace yarnwick::command
