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
  return textFrom(s, v.line, lengthOf(s.nickname) + positionOf(s.nickname, v.line) + 1);
}

// The line after the first colon that is not the sender's.
std::string afterSecondColon(SessionState& s, const ServerLineValues& v) {
  return textFrom(s, v.line, positionOf(s, ":", v.line, 3) + 1);
}

// The line after the reply's number and the word behind it.
std::string afterNumberAndWord(SessionState& s, const ServerLineValues& v,
                               std::string_view number) {
  return withWordSkipped(textFrom(s, v.line, positionOf(number, v.line) + 5));
}

LineFate restorePreviousNickname(SessionState& s, ServerLineValues&) {
  s.nickname = s.previousNickname;
  redrawStatusLine(s);
  return LineFate::Show;
}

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
  if (s.namesEndSuppression != 1) return LineFate::Show;
  s.namesEndSuppression = 0;
  return LineFate::Hide;
}

LineFate showInvited(SessionState& s, ServerLineValues& v) {
  const std::string t = withWordSkipped(fromNickname(s, v));
  const int j = positionOf(" ", t);
  const std::string invited = firstOf(s, t, j);
  v.displayText = "*** You have invited " + invited + "to Channel" + textFrom(s, t, j);
  return LineFate::Show;
}

LineFate showTopic(SessionState& s, ServerLineValues& v) {
  s.namesEndSuppression = 1;
  const std::string topic = lessLastCharacter(s, textAfter(s, v.line, " :"));
  v.displayText = "*** Channel " + s.currentChannel + " /TOPIC is " + topic;
  return LineFate::Show;
}

LineFate showChannelMode(SessionState& s, ServerLineValues& v) {
  const std::string t = withWordSkipped(fromNickname(s, v));
  const int j = positionOf(" ", t);
  const std::string channel = firstOf(s, t, j - 1);
  v.displayText = "*** Channel " + channel + " mode is" + textFrom(s, t, j);
  return LineFate::Show;
}

LineFate showChannelListRow(SessionState& s, ServerLineValues& v) {
  std::string r = withWordSkipped(withWordSkipped(v.remainder));
  std::string channel = firstWordOf(s, r);
  if (channel == "*") channel = "*pvt";
  r = withWordSkipped(r);
  const std::string users = firstWordOf(s, r);
  const std::string topic = lessLastCharacter(s, textFrom(s, withWordSkipped(r), 2));
  if (channel.size() > 16) channel.resize(16);
  v.displayText = filledToWidth(s, channel, 18) + filledToWidth(s, users, 7) + topic;
  return LineFate::Show;
}

LineFate showIdleTime(SessionState& s, ServerLineValues& v) {
  const std::string t = afterNickname(s, v);
  v.displayText = "*** Last command received at " + firstOf(s, t, positionOf(" :", t) - 1);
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
  const std::string t = textFrom(s, v.remainder, lengthOf(s.nickname) + 2);
  const std::string text = firstOf(s, t, positionOf(":", t) - 1);
  v.remainder = t;
  v.displayText = "***" + text + "is a network operator.";
  return LineFate::Show;
}

LineFate showServer(SessionState& s, ServerLineValues& v) {
  const std::string t = afterNumberAndWord(s, v, "312");
  const std::string server = firstWordOf(s, t);
  const std::string text = lessLastCharacter(s, textAfter(s, t, ":"));
  v.displayText = "*** Using Server " + server + " (" + text + ")";
  return LineFate::Show;
}

// Takes the first word of t and skips it.
std::string takeWord(SessionState& s, std::string& t) {
  std::string word = firstWordOf(s, t);
  t = withWordSkipped(t);
  return word;
}

LineFate showWhois(SessionState& s, ServerLineValues& v) {
  std::string t = afterNumberAndWord(s, v, "311");
  const std::string nickname = takeWord(s, t);
  const std::string user = takeWord(s, t);
  const std::string host = takeWord(s, t);
  const std::string channels = takeWord(s, t);
  const std::string fullName = lessLastCharacter(s, textAfter(s, t, ":"));
  v.displayText = "*** " + nickname + " is " + fullName + " (" + user + "@" + host + ")" +
                  " on Channel " + channels;
  return LineFate::Show;
}

LineFate showAway(SessionState& s, ServerLineValues& v) {
  const std::string t = afterNickname(s, v);
  const int j = positionOf(" ", t);
  const std::string awayNickname = firstOf(s, t, j);
  const std::string message = lessLastCharacter(s, textFrom(s, t, j + 2));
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

constexpr std::array kNumericReplies{
    NumericReply{"481", "*** You are not the channel operator.", nullptr},
    NumericReply{"473", "*** You must be invited to that channel.", nullptr},
    NumericReply{"441", "*** You have not joined a channel.", nullptr},
    NumericReply{"433", "*** That nickname is already in use.", restorePreviousNickname},
    NumericReply{"421", "", suppress},
    NumericReply{"412", "*** There is no text to send.", nullptr},
    NumericReply{"411", "*** There was no recipient given.", nullptr},
    NumericReply{"406", "", showError},
    NumericReply{"404", "*** That channel does not allow private messages.", nullptr},
    NumericReply{"403", "*** Invalid channel name.", nullptr},
    NumericReply{"401", "*** No such name in use.", nullptr},
    NumericReply{"391", "", showTime},
    NumericReply{"366", "*** End of /NAMES List", endOfNames},
    NumericReply{"365", "*** End of /LINKS List", nullptr},
    NumericReply{"341", "", showInvited},
    NumericReply{"332", "", showTopic},
    NumericReply{"324", "", showChannelMode},
    NumericReply{"323", "*** End of /LIST", nullptr},
    NumericReply{"322", "", showChannelListRow},
    NumericReply{"321", "Channel           Users  Topic", nullptr},
    NumericReply{"317", "", showIdleTime},
    NumericReply{"315", "*** End of /WHO List", nullptr},
    NumericReply{"314", "", showWhowas},
    NumericReply{"313", "", showOperator},
    NumericReply{"312", "", showServer},
    NumericReply{"311", "", showWhois},
    NumericReply{"301", "", showAway},
};

}  // namespace

LineFate handleNumericReply(SessionState& s, ServerLineValues& v) {
  const auto* reply =
      std::find_if(kNumericReplies.begin(), kNumericReplies.end(),
                   [&](const NumericReply& r) { return r.number == v.commandWord; });
  if (reply == kNumericReplies.end()) return LineFate::Show;
  if (!reply->fixedText.empty()) v.displayText = std::string(reply->fixedText);
  if (reply->steps == nullptr) return LineFate::Show;
  return reply->steps(s, v);
}

}  // namespace yarnwick
