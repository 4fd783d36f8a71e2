/*
 * Turns each kind of server line into the sentence the conversation shows. A handler cuts its
 * pieces out of v.line or v.remainder by positions that count from 1, builds v.displayText, and
 * says whether the line is shown, hidden or already printed. Several also put the message text
 * into v.remainder, because writeDisplayLine prints nothing when the remainder is empty. Joins,
 * parts, nickname changes and sign-offs also update the session: the channel list, the names-end
 * flag, the saved row and the ignored nickname.
 */
#include "server/event_display.h"

#include "base/ascii_text.h"
#include "server/text_operations.h"
#include "ui/channel_slots.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

bool isIgnored(const SessionState& s, const std::string& sender) {
  return isSameName(sender, s.ignoredNickname);
}

bool isOwn(const SessionState& s, const std::string& sender) {
  return isSameName(sender, s.nickname);
}

// The channel of a join or part, and the new name of a nickname change: the
// line after its second word, less its carriage return.
std::string lastParameter(SessionState& s, const ServerLineValues& v) {
  // The count comes from the text before the third skip, so the last character is cut only when
  // that skip removed nothing.
  const std::string afterTwoWords = withWordSkipped(withWordSkipped(v.line));
  return firstOf(s, withWordSkipped(afterTwoWords), lengthOf(afterTwoWords) - 1);
}

// The marked echo forms: the line from k, less the carriage return.
std::string echoFrom(SessionState& s, const ServerLineValues& v, int k) {
  // The count fits a start at position 4, the blank behind a three-letter word: of "msg hi" and
  // its carriage return, 7 characters, it keeps 3, " hi". From a later start nothing is cut, and
  // writeDisplayLine drops the return.
  return firstOf(s, textFrom(s, v.line, k), lengthOf(v.line) - 4);
}

// The line from its first blank on, behind a mark; the whole line when it
// holds no blank.
void showMarkedFromFirstBlank(SessionState& s, ServerLineValues& v, const char* mark) {
  const int blank = positionOf(" ", v.line);
  if (blank == 0) return;
  v.displayText = mark + echoFrom(s, v, blank);
}

// The word of a who-reply's flags that the status column shows.
std::string statusWord(std::string_view flags) {
  std::string status;
  if (flags == "S") status = "Status";
  if (flags.find('H') != std::string_view::npos) status = "Here";
  // Tested after H, so "Away" wins when the flags hold both.
  if (flags.find('G') != std::string_view::npos) status = "Away";
  if (flags.find('*') != std::string_view::npos) status += "*";
  if (flags.find('@') != std::string_view::npos) status += "@";
  return status;
}

// Skips a word of the remainder and takes the word that follows.
std::string nextWord(SessionState& s, ServerLineValues& v) {
  v.remainder = withWordSkipped(v.remainder);
  return firstWordOf(s, v.remainder);
}

// The text of a message or notice: the parameters after " :".
std::string messageText(SessionState& s, const ServerLineValues& v) {
  return lessLastCharacter(s, textAfter(s, v.remainder, " :"));
}

}  // namespace

LineFate showNameList(SessionState& s, ServerLineValues& v) {
  // In "= #tea :ann bob" the channel starts two past the sign. A missing "=" gives position 0 and
  // so a start of 2, which sends the search on to "*".
  int listStart = positionOf("=", v.line) + 2;
  if (listStart < 3) listStart = positionOf("*", v.line) + 2;
  const std::string rest = textFrom(s, v.line, listStart);
  const int blank = positionOf(" ", rest);
  std::string channel = firstOf(s, rest, blank);
  if (channel == "* ") channel = "Unknown     *";
  const std::string names = lessLastCharacter(s, textFrom(s, rest, blank + 1));
  if (channel.size() > 16) channel.resize(16);
  v.displayText = filledToWidth(s, channel, 18) + names;
  return LineFate::Show;
}

LineFate showNoticeWithoutSender(SessionState& s, ServerLineValues& v) {
  v.remainder = withWordSkipped(withWordSkipped(v.remainder));
  v.displayText = lessLastCharacter(s, textFrom(s, v.remainder, 2));
  return LineFate::Show;
}

LineFate showGraphEcho(SessionState& s, ServerLineValues& v) {
  // The blank behind "grph", a blank and a word as long as the current
  // channel's name.
  const int textStart = lengthOf(s.currentChannel) + 6;
  v.displayText = ">>" + echoFrom(s, v, textStart);
  return LineFate::Show;
}

LineFate showMsgEcho(SessionState& s, ServerLineValues& v) {
  showMarkedFromFirstBlank(s, v, ">>");
  return LineFate::Show;
}

LineFate showWallopsEcho(SessionState& s, ServerLineValues& v) {
  showMarkedFromFirstBlank(s, v, ">>>");
  return LineFate::Show;
}

LineFate showOwnMessageEcho(SessionState& s, ServerLineValues& v) {
  v.remainder = withWordSkipped(v.remainder);
  // In "#tea hi" the blank is at 5, so the text starts at 6 and the target is the first 4
  // characters; this shows ">> hi", while a target "bob" shows "*bob* hi".
  const int textStart = positionOf(" ", v.remainder) + 1;
  const std::string target = firstOf(s, v.remainder, textStart - 2);
  const std::string text = lessLastCharacter(s, textFrom(s, v.remainder, textStart));
  v.remainder = textFrom(s, v.remainder, textStart);
  const bool toChannel =
      !target.empty() && (target[0] == '+' || target[0] == '-' || target[0] == '#');
  v.displayText = toChannel ? ">> " + text : "*" + target + "* " + text;
  return LineFate::Show;
}

// Walks the remainder word by word: the user is its third word, then come host, server, nickname
// and flags. The calls must keep this order, the unused server included, since each one moves the
// remainder on.
LineFate showWhoReply(SessionState& s, ServerLineValues& v) {
  v.remainder = withWordSkipped(v.remainder);
  const std::string user = nextWord(s, v);
  std::string host = nextWord(s, v);
  nextWord(s, v);  // the server, not shown
  const std::string nickname = nextWord(s, v);
  const std::string flags = nextWord(s, v);
  const std::string status = statusWord(flags);
  v.remainder = withWordSkipped(v.remainder);
  std::string name = lessLastCharacter(s, textAfter(s, v.remainder, ":"));
  // The columns take 11 + 23 + 8 = 42 characters. With "@" and a host of 29, a user name of 8
  // fills the 80 columns exactly, and writeDisplayLine inserts a mark only beyond 80.
  if (name.size() > 21) name.resize(21);
  if (host.size() > 29) host.resize(29);
  v.displayText = filledToWidth(s, nickname, 11) + filledToWidth(s, name, 23) +
                  filledToWidth(s, status, 8) + user + "@" + host;
  return LineFate::Show;
}

LineFate showPart(SessionState& s, ServerLineValues& v) {
  const std::string channel = lastParameter(s, v);
  if (isOwn(s, v.sender)) {
    removeChannel(s, channel);
    redrawStatusLine(s);
  }
  v.displayText = "*** " + v.sender + " has left Channel " + channel;
  return LineFate::Show;
}

LineFate showJoin(SessionState& s, ServerLineValues& v) {
  const std::string channel = lastParameter(s, v);
  if (isOwn(s, v.sender)) {
    addChannel(s, channel);
    // Makes endOfNames hide the next 366 reply, so that the name list after a join shows no end
    // line.
    s.namesEndSuppression = true;
    redrawStatusLine(s);
  }
  v.displayText = "*** " + v.sender + " has joined Channel " + channel;
  return LineFate::Show;
}

LineFate showNicknameChange(SessionState& s, ServerLineValues& v) {
  const std::string newName = lastParameter(s, v);
  if (isIgnored(s, v.sender)) s.ignoredNickname = newName;
  v.displayText = "*** " + v.sender + " " + "has changed nickname to " + newName;
  TextConsole& console = s.platform.console;
  console.printLine(v.displayText);
  // Read after printing, since the print moves the cursor. Printing directly also passes by the
  // continuation marks and log copy of writeDisplayLine.
  s.savedRow = console.cursorRow();
  return LineFate::AlreadyShown;
}

LineFate showSignOff(SessionState& s, ServerLineValues& v) {
  // Otherwise a later user of the same nickname would be ignored too.
  if (isIgnored(s, v.sender)) s.ignoredNickname.clear();
  v.displayText = "*** " + v.sender + " signed off.";
  return LineFate::Show;
}

LineFate showTopicChange(SessionState& s, ServerLineValues& v) {
  const int colon = positionOf(s, " :", v.line, 2);
  const std::string topic = lessLastCharacter(s, textFrom(s, v.line, colon + 2));
  v.displayText = "*** Topic changed to " + topic + " by " + v.sender;
  return LineFate::Show;
}

LineFate showInvitation(SessionState& s, ServerLineValues& v) {
  std::string rest = textFrom(s, v.line, 2);
  rest = textFrom(s, rest, positionOf(" ", rest));
  // The sender is cut off first, so that the user's nickname is not found inside it. In " INVITE
  // bob #tea" bob stands at 9, so the channel starts at 3 + 9 + 1 = 13.
  const int channelStart = lengthOf(s.nickname) + positionOf(s.nickname, rest) + 1;
  const std::string channel = lessLastCharacter(s, textFrom(s, rest, channelStart));
  v.displayText = "*** " + v.sender + " " + "has invited you to Channel " + channel;
  return isIgnored(s, v.sender) ? LineFate::Hide : LineFate::Show;
}

LineFate showNotice(SessionState& s, ServerLineValues& v) {
  v.remainder = textAfter(s, v.remainder, " :");
  v.displayText = v.sender + " " + lessLastCharacter(s, v.remainder);
  return LineFate::Show;
}

LineFate showPrivmsg(SessionState& s, ServerLineValues& v) {
  const int targetStart = positionOf("PRIVMSG", v.line) + 8;
  // In ":ann PRIVMSG #tea :hi" the target starts at 6 + 8 = 14 and " :" stands at 18, which leaves
  // 4 characters, "#tea".
  const int end = positionOf(s, " :", v.line, targetStart);
  const std::string target = charactersFrom(s, v.line, targetStart, end - targetStart);
  const std::string text = messageText(s, v);
  // Replaced only after messageText has read it; an empty text makes writeDisplayLine print
  // nothing.
  v.remainder = text;
  if (isSameName(target, s.nickname)) {
    v.displayText = "*" + v.sender + "* " + text;
  } else {
    v.displayText = "<" + target + ":" + v.sender + "> " + text;
  }
  return isIgnored(s, v.sender) ? LineFate::Hide : LineFate::Show;
}

LineFate showMsg(SessionState& s, ServerLineValues& v) {
  const std::string text = messageText(s, v);
  v.remainder = text;
  v.displayText = "<" + v.sender + "> " + text;
  return isIgnored(s, v.sender) ? LineFate::Hide : LineFate::Show;
}

LineFate showModeChange(SessionState& s, ServerLineValues& v) {
  const int paramsStart = positionOf(" :", v.remainder) + 2;
  const std::string params = lessLastCharacter(s, textFrom(s, v.remainder, paramsStart));
  // Without a " :" the start is 2: "#tea +o bob" becomes "tea +o bob", its blank is found at 4,
  // and the modes are "+o bob".
  const int modesStart = positionOf(s, " ", params, paramsStart) + 1;
  std::string modes = textFrom(s, params, modesStart);
  // When the modes are all blanks, npos + 1 wraps to 0 and the whole text is erased.
  modes.erase(modes.find_last_not_of(' ') + 1);
  v.remainder = modes;
  v.displayText = "*** Channel mode changed to " + modes + " by " + v.sender;
  return LineFate::Show;
}

}  // namespace yarnwick
