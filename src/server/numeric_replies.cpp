/*
 * Answers the server's numeric replies from one table, keyed by the number that arrives as the
 * command word. handleNumericReply sets the row's fixed text, if it has one, and then runs the
 * row's steps, which may build another text, hide the line or change the session. A topic reply,
 * like the user's own join, sets namesEndSuppression for a later end of names, so the order in
 * which replies arrive matters.
 */
#include "server/numeric_replies.h"

#include <algorithm>
#include <array>

#include "server/text_operations.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

// The line from the first occurrence of the user's nickname, searched
// exactly in the whole line, the sender included.
std::string fromNickname(SessionState& s, const ServerLineValues& v) {
  return textFrom(s, v.line, positionOf(s.nickname, v.line));
}

// The line after the user's nickname and the blank behind it.
std::string afterNickname(SessionState& s, const ServerLineValues& v) {
  // In ":node 301 me bob :out" the nickname "me" stands at 11, so the result starts at 2 + 11 + 1
  // = 14, with "bob".
  return textFrom(s, v.line, lengthOf(s.nickname) + positionOf(s.nickname, v.line) + 1);
}

// The line after the first colon that is not the sender's.
std::string afterSecondColon(SessionState& s, const ServerLineValues& v) {
  // Searching from 3 passes over the colon that opens the line. The carriage return stays on the
  // result, and writeDisplayLine drops it.
  return textFrom(s, v.line, positionOf(s, ":", v.line, 3) + 1);
}

// The line after the reply's number and the word behind it.
std::string afterNumberAndWord(SessionState& s, const ServerLineValues& v,
                               std::string_view number) {
  // In ":node 312 me irc.net :Hub" the number stands at 7, and 7 + 5 = 12 is the second letter of
  // "me"; the skip then removes what is left of that word.
  return withWordSkipped(textFrom(s, v.line, positionOf(number, v.line) + 5));
}

// ":node 433 me bad! :": a 433 without a reason is the dial-up node's own
// after it has shown the server's reason for another refusal; only the
// previous nickname comes back.
bool hasNoReason(const ServerLineValues& v) {
  std::string_view line = v.line;
  // The return comes off first, or the test for the ending would fail.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.ends_with(" :");
}

LineFate restorePreviousNickname(SessionState& s, ServerLineValues& v) {
  // Takes back a new name already stored in s.nickname. The redraw must follow, so that it finds
  // the restored name.
  s.nickname = s.previousNickname;
  redrawStatusLine(s);
  return hasNoReason(v) ? LineFate::Hide : LineFate::Show;
}

// Hiding a reply takes a step of its own, because a row without steps is shown.
LineFate suppress(SessionState&, ServerLineValues&) {
  return LineFate::Hide;
}

LineFate showError(SessionState& s, ServerLineValues& v) {
  v.displayText = "*** " + afterSecondColon(s, v);
  return LineFate::Show;
}

LineFate showTime(SessionState& s, ServerLineValues& v) {
  v.displayText = textAfter(s, v.line, " :");
  return LineFate::Show;
}

LineFate endOfNames(SessionState& s, ServerLineValues&) {
  // The flag, set by showJoin and showTopic, hides a single end of names. It is cleared here so
  // that the next 366, as after a list the user asks for, is shown again.
  if (!s.namesEndSuppression) return LineFate::Show;
  s.namesEndSuppression = false;
  return LineFate::Hide;
}

LineFate showInvited(SessionState& s, ServerLineValues& v) {
  const std::string rest = withWordSkipped(fromNickname(s, v));
  const int blank = positionOf(" ", rest);
  // The count takes in the blank, and the second piece starts at that same blank: "bob #tea"
  // splits into "bob " and " #tea", which supply the spacing of the sentence.
  const std::string invited = firstOf(s, rest, blank);
  v.displayText = "*** You have invited " + invited + "to Channel" + textFrom(s, rest, blank);
  return LineFate::Show;
}

LineFate showTopic(SessionState& s, ServerLineValues& v) {
  // Keeps the next 366 hidden. The channel named below is the current one, not one read from the
  // reply.
  s.namesEndSuppression = true;
  const std::string topic = lessLastCharacter(s, textAfter(s, v.line, " :"));
  v.displayText = "*** Channel " + s.currentChannel + " /TOPIC is " + topic;
  return LineFate::Show;
}

LineFate showChannelMode(SessionState& s, ServerLineValues& v) {
  const std::string rest = withWordSkipped(fromNickname(s, v));
  const int blank = positionOf(" ", rest);
  // The name leaves out the blank, which comes with the second piece instead: "#tea +nt" gives
  // "*** Channel #tea mode is +nt".
  const std::string channel = firstOf(s, rest, blank - 1);
  v.displayText = "*** Channel " + channel + " mode is" + textFrom(s, rest, blank);
  return LineFate::Show;
}

LineFate showChannelListRow(SessionState& s, ServerLineValues& v) {
  std::string rest = withWordSkipped(withWordSkipped(v.remainder));
  std::string channel = firstWordOf(s, rest);
  if (channel == "*") channel = "*pvt";
  rest = withWordSkipped(rest);
  const std::string users = firstWordOf(s, rest);
  // Starts at 2 to drop the colon in front of the topic.
  const std::string topic = lessLastCharacter(s, textFrom(s, withWordSkipped(rest), 2));
  if (channel.size() > 16) channel.resize(16);
  // The widths 18 and 7 match the heading in the table's row for 321; the cut to 16 leaves two
  // blanks behind a long channel name.
  v.displayText = filledToWidth(s, channel, 18) + filledToWidth(s, users, 7) + topic;
  return LineFate::Show;
}

LineFate showIdleTime(SessionState& s, ServerLineValues& v) {
  const std::string rest = afterNickname(s, v);
  // Stops before the blank of " :", so the words behind it are not shown: "42 :idle" gives "42".
  v.displayText = "*** Last command received at " + firstOf(s, rest, positionOf(" :", rest) - 1);
  return LineFate::Show;
}

LineFate showWhowas(SessionState& s, ServerLineValues& v) {
  const std::string name =
      firstWordOf(s, withWordSkipped(withWordSkipped(withWordSkipped(v.line))));
  v.displayText = "*** " + name + " was " + afterSecondColon(s, v);
  return LineFate::Show;
}

LineFate showOperator(SessionState& s, ServerLineValues& v) {
  // Skips as many characters as the nickname has, whatever the word there.
  const std::string rest = textFrom(s, v.remainder, lengthOf(s.nickname) + 2);
  // The strings around this text hold no blanks, so those within the text itself separate the
  // words.
  const std::string text = firstOf(s, rest, positionOf(":", rest) - 1);
  v.remainder = rest;
  v.displayText = "***" + text + "is a network operator.";
  return LineFate::Show;
}

LineFate showServer(SessionState& s, ServerLineValues& v) {
  const std::string rest = afterNumberAndWord(s, v, "312");
  const std::string server = firstWordOf(s, rest);
  const std::string text = lessLastCharacter(s, textAfter(s, rest, ":"));
  v.displayText = "*** Using Server " + server + " (" + text + ")";
  return LineFate::Show;
}

// Takes the first word of the text and skips it.
std::string takeWord(SessionState& s, std::string& rest) {
  std::string word = firstWordOf(s, rest);
  rest = withWordSkipped(rest);
  return word;
}

LineFate showWhois(SessionState& s, ServerLineValues& v) {
  std::string rest = afterNumberAndWord(s, v, "311");
  const std::string nickname = takeWord(s, rest);
  const std::string user = takeWord(s, rest);
  const std::string host = takeWord(s, rest);
  const std::string channels = takeWord(s, rest);
  // The four words are taken first, so that a colon inside one of them, as in an IPv6 host, is not
  // mistaken for the start of the full name.
  const std::string fullName = lessLastCharacter(s, textAfter(s, rest, ":"));
  v.displayText = "*** " + nickname + " is " + fullName + " (" + user + "@" + host + ")" +
                  " on Channel " + channels;
  return LineFate::Show;
}

LineFate showAway(SessionState& s, ServerLineValues& v) {
  const std::string rest = afterNickname(s, v);
  const int blank = positionOf(" ", rest);
  const std::string awayNickname = firstOf(s, rest, blank);
  // "bob :out" has its blank at 4, so the message starts at 6, behind the blank and the colon. The
  // nickname above keeps its blank for the sentence.
  const std::string message = lessLastCharacter(s, textFrom(s, rest, blank + 2));
  v.displayText = "*** " + awayNickname + "is away: " + message;
  return LineFate::Show;
}

// A reply's fixed display text (none when empty) and its further steps (none
// when nullptr); the steps run after the fixed text is set.
struct NumericReply {
  std::string_view number;
  std::string_view fixedText;
  LineHandler steps;
};

// Each number stands here once, so the order of the rows has no effect. Each row with an empty
// text has steps, which build the text or hide the line; without them the display text would stay
// as the caller set it.
constexpr std::array kNumericReplies{
    // 481 ERR_CHANOPRIVSNEEDED
    NumericReply{"481", "*** You are not the channel operator.", nullptr},
    // 473 ERR_INVITEONLYCHAN
    NumericReply{"473", "*** You must be invited to that channel.", nullptr},
    // 441 ERR_USERNOTINCHANNEL
    NumericReply{"441", "*** You have not joined a channel.", nullptr},
    // 433 ERR_NICKNAMEINUSE
    NumericReply{"433", "*** That nickname is already in use.", restorePreviousNickname},
    // 421 ERR_UNKNOWNCOMMAND
    NumericReply{"421", "", suppress},
    // 412 ERR_NOTEXTTOSEND
    NumericReply{"412", "*** There is no text to send.", nullptr},
    // 411 ERR_NORECIPIENT
    NumericReply{"411", "*** There was no recipient given.", nullptr},
    // 406 ERR_WASNOSUCHNICK
    NumericReply{"406", "", showError},
    // 404 ERR_CANNOTSENDTOCHAN
    NumericReply{"404", "*** That channel does not allow private messages.", nullptr},
    // 403 ERR_NOSUCHCHANNEL
    NumericReply{"403", "*** Invalid channel name.", nullptr},
    // 401 ERR_NOSUCHNICK
    NumericReply{"401", "*** No such name in use.", nullptr},
    // 391 RPL_TIME
    NumericReply{"391", "", showTime},
    // 366 RPL_ENDOFNAMES
    NumericReply{"366", "*** End of /NAMES List", endOfNames},
    // 365 RPL_ENDOFLINKS
    NumericReply{"365", "*** End of /LINKS List", nullptr},
    // 341 RPL_INVITING
    NumericReply{"341", "", showInvited},
    // 332 RPL_TOPIC
    NumericReply{"332", "", showTopic},
    // 324 RPL_CHANNELMODEIS
    NumericReply{"324", "", showChannelMode},
    // 323 RPL_LISTEND
    NumericReply{"323", "*** End of /LIST", nullptr},
    // 322 RPL_LIST
    NumericReply{"322", "", showChannelListRow},
    // 321 RPL_LISTSTART
    NumericReply{"321", "Channel           Users  Topic", nullptr},
    // 317 RPL_WHOISIDLE
    NumericReply{"317", "", showIdleTime},
    // 315 RPL_ENDOFWHO
    NumericReply{"315", "*** End of /WHO List", nullptr},
    // 314 RPL_WHOWASUSER
    NumericReply{"314", "", showWhowas},
    // 313 RPL_WHOISOPERATOR
    NumericReply{"313", "", showOperator},
    // 312 RPL_WHOISSERVER
    NumericReply{"312", "", showServer},
    // 311 RPL_WHOISUSER
    NumericReply{"311", "", showWhois},
    // 301 RPL_AWAY
    NumericReply{"301", "", showAway},
};

}  // namespace

LineFate handleNumericReply(SessionState& s, ServerLineValues& v) {
  const auto* reply =
      std::find_if(kNumericReplies.begin(), kNumericReplies.end(),
                   [&](const NumericReply& r) { return r.number == v.commandWord; });
  // A number that is not in the table is shown with the display text it came with.
  if (reply == kNumericReplies.end()) return LineFate::Show;
  // Must come before the steps: restorePreviousNickname and endOfNames can return Show without
  // setting a text, and rely on this one.
  if (!reply->fixedText.empty()) v.displayText = std::string(reply->fixedText);
  if (reply->steps == nullptr) return LineFate::Show;
  return reply->steps(s, v);
}

}  // namespace yarnwick
