#include "server/server_message_handler.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "server/display_output.h"
#include "server/event_display.h"
#include "server/numeric_replies.h"
#include "server/text_operations.h"
#include "session/error_handler.h"
#include "session/keep_alive.h"

namespace yarnwick {
namespace {

struct WordHandler {
  std::string_view word;
  LineHandler handler;
};

bool lineContains(const ServerLineValues& v, std::string_view text) {
  return v.line.find(text) != std::string_view::npos;
}

// The terminal server reports the end of the telnet connection.
LineFate linkEvent(SessionState& s, ServerLineValues& v) {
  if (lineContains(v, "cleared"))
    endWithFatalMessage(s, "*** Connection to the server closed: Aborting.",
                        ExitStatus::ConnectionClosed);
  return LineFate::Show;
}

// The modem reports the end of the call.
LineFate modemEvent(SessionState& s, ServerLineValues& v) {
  if (lineContains(v, "CARRIER"))
    endWithFatalMessage(s, "*** Lost carrier: Aborting.", ExitStatus::LostCarrier);
  return LineFate::Show;
}

// The server's keep-alive, answered with the configured host rather than
// the PING's own argument.
LineFate answerPing(SessionState& s, ServerLineValues&) {
  sendKeepAlive(s);
  return LineFate::Hide;
}

// The link's echo of one of the client's own commands, or a remark of the
// terminal server: not shown.
LineFate dropEcho(SessionState&, ServerLineValues&) {
  return LineFate::Hide;
}

// Lines recognised by their first word, before any splitting; the first
// exact match decides.
constexpr std::array kFirstWords{
    WordHandler{"%Call", linkEvent},
    WordHandler{"NO", modemEvent},
    WordHandler{"PING", answerPing},
    WordHandler{"NAMREPLY", showNameList},
    WordHandler{"NOTICE", showNoticeWithoutSender},
    WordHandler{"grph", showGraphEcho},
    WordHandler{"msg", showMsgEcho},
    WordHandler{"privmsg", showOwnMessageEcho},
    WordHandler{"wallops", showWallopsEcho},
    WordHandler{"who", dropEcho},
    WordHandler{"names", dropEcho},
    WordHandler{"quit", dropEcho},
    WordHandler{"lusers", dropEcho},
    WordHandler{"quote", dropEcho},
    WordHandler{"time", dropEcho},
    WordHandler{"away", dropEcho},
    WordHandler{"invite", dropEcho},
    WordHandler{"topic", dropEcho},
    WordHandler{"whois", dropEcho},
    WordHandler{"help", dropEcho},
    WordHandler{"list", dropEcho},
    WordHandler{"whowas", dropEcho},
    WordHandler{"channel", dropEcho},
    WordHandler{"PONG", dropEcho},
    WordHandler{"user", dropEcho},
    WordHandler{"nick", dropEcho},
    WordHandler{"kick", dropEcho},
    WordHandler{"mode", dropEcho},
    WordHandler{"#", dropEcho},
    WordHandler{"%Parity", dropEcho},
    WordHandler{"PART", dropEcho},
    WordHandler{"JOIN", dropEcho},
};

// The order of the tests in handleServerLine rests on this.
static_assert(std::none_of(kFirstWords.begin(), kFirstWords.end(), [](const WordHandler& r) {
  return r.word.starts_with(':') || r.word.starts_with('W');
}));

// Named events of prefixed lines, by command word. Numeric replies follow
// in their own table.
constexpr std::array kCommandWords{
    WordHandler{"PART", showPart},
    WordHandler{"JOIN", showJoin},
    WordHandler{"NICK", showNicknameChange},
    WordHandler{"QUIT", showSignOff},
    WordHandler{"TOPIC", showTopicChange},
    WordHandler{"INVITE", showInvitation},
    WordHandler{"NOTICE", showNotice},
    WordHandler{"PRIVMSG", showPrivmsg},
    WordHandler{"MSG", showMsg},
    WordHandler{"MODE", showModeChange},
};

template <std::size_t N>
LineHandler handlerFor(const std::array<WordHandler, N>& table, std::string_view word) {
  const auto* row = std::find_if(table.begin(), table.end(),
                                 [&](const WordHandler& r) { return r.word == word; });
  return row == table.end() ? nullptr : row->handler;
}

std::string firstWordOfLine(SessionState& s, const std::string& line) {
  if (positionOf(" ", line) > 0) return firstWordOf(s, line);
  return lessLastCharacter(s, line);
}

// Splits a prefixed line into sender, command word and parameters, and
// hands it to the handler of its command word.
LineFate dispatchPrefixedLine(SessionState& s, ServerLineValues& v) {
  v.sender = textFrom(s, v.firstWord, 2);
  const std::string_view rest = viewWithWordSkipped(v.line);
  v.commandWord = firstWordOf(s, rest);
  v.remainder = textFrom(s, rest, positionOf(" ", rest));
  if (LineHandler handler = handlerFor(kCommandWords, v.commandWord)) return handler(s, v);
  return handleNumericReply(s, v);
}

}  // namespace

void handleServerLine(SessionState& s, const std::string& line) {
  ServerLineValues v;
  v.line = line;
  v.displayText = line;
  v.remainder = line;
  v.firstWord = firstWordOfLine(s, line);
  LineFate fate = LineFate::Show;
  // No word of the first-word table begins with ":" or "W". The prefixed
  // lines, nearly all of them, are told apart first.
  if (v.firstWord.starts_with(':')) {
    fate = dispatchPrefixedLine(s, v);
  } else if (LineHandler handler = handlerFor(kFirstWords, v.firstWord)) {
    fate = handler(s, v);
  } else if (v.firstWord.starts_with('W')) {
    fate = showWhoReply(s, v);
  }
  // The values end with the line: what is shown is handed over, not copied.
  if (fate == LineFate::Show) writeDisplayLine(s, std::move(v.displayText), std::move(v.remainder));
}

}  // namespace yarnwick
