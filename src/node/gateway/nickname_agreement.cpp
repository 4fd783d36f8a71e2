#include "node/gateway/nickname_agreement.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii_text.h"
#include "base/printable_ascii.h"
#include "node/gateway/call_facts.h"
#include "node/gateway/client_line_translator.h"
#include "node/gateway/irc_message.h"

namespace yarnwick::node {
namespace {

// Replies that refuse a nickname; the caller knows only the first kind.
constexpr std::array<std::string_view, 10> kRefusals{
    "433",  // :srv 433 me bob :Nickname is already in use
    "431",  // :srv 431 me :No nickname given
    "432",  // :srv 432 me bad! :Erroneous nickname
    "435",  // :srv 435 me bob #pc :Cannot change nickname while banned on channel
    "436",  // :srv 436 me bob :Nickname collision
    "437",  // :srv 437 me bob :Nick/channel is temporarily unavailable
    "438",  // :srv 438 me bob :Nick change too fast
    "447",  // :srv 447 me :Can not change nickname while on #pc (+N is set)
    "484",  // :srv 484 me :Your connection is restricted
    "400",  // :srv 400 me NICK :Could not process invalid parameters
};
constexpr std::string_view kInUse = "433";

// Today's servers take at least this many characters in a nickname.
constexpr std::size_t kSafeLength = 9;
constexpr int kAttempts = 10;

bool isRefusal(std::string_view command) {
  return std::find(kRefusals.begin(), kRefusals.end(), command) != kRefusals.end();
}

bool isNicknameCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const bool special = std::string_view("[]\\`_^{|}").find(c) != std::string_view::npos;
  const bool digitOrDash = (c >= '0' && c <= '9') || c == '-';
  return letter || special || (!first && digitOrDash);
}

// A name list entry may carry the member's status before the nickname.
std::size_t statusLength(std::string_view entry) {
  return std::min(entry.find_first_not_of("@+%&~!"), entry.size());
}

std::string firstWordAfterCommand(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {};
  std::string_view rest = line.substr(blank);
  const std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  rest = rest.substr(start);
  if (!rest.empty() && rest[0] == ':') rest = rest.substr(1);
  return std::string(rest.substr(0, rest.find(' ')));
}

std::string lastParam(const IrcMessage& m) {
  return std::string(m.params.empty() ? std::string_view() : m.params.back());
}

// The parameters between the caller's name and the reason, as words.
std::string refusedWords(const IrcMessage& m) {
  std::string words;
  for (std::size_t i = 1; i + 1 < m.params.size(); ++i) {
    if (!words.empty()) words += ' ';
    words += m.params[i];
  }
  return words;
}

AgreedLines asReceived() {
  return {true, {}};
}

AgreedLines replacedBy(std::vector<std::string> lines) {
  return {false, std::move(lines)};
}

std::string notice(const CallFacts& facts, const std::string& text) {
  return ":" + facts.serverName() + " NOTICE " + facts.callerNickname() + " :" + text;
}

// Whether the caller's new name is, cut to the server's length, the name the
// server has for it already: the server will not answer such a change.
bool isServersNameAlready(std::string_view wanted, const CallFacts& facts) {
  const std::string& server = facts.serverNickname();
  const std::size_t limit = facts.nicknameLength();
  return wanted == server ||
         (limit > 0 && wanted.size() > limit && wanted.substr(0, limit) == server);
}

// The one name for the other; any other name as it is.
std::string_view swappedName(std::string_view name, std::string_view a, std::string_view b) {
  if (isSameName(name, a)) return b;
  if (isSameName(name, b)) return a;
  return name;
}

// The line with the two names swapped wherever a word names a user (the
// sender's nickname, the words before the free text and, in a name list,
// its entries); names compare as the same name whatever their case.
std::string withNamesSwapped(std::string_view line, std::string_view a, std::string_view b) {
  std::string out;
  std::size_t at = 0;
  int word = 0;
  bool hasSender = false;
  bool nameList = false;  // its free text is a list of names
  bool allWords = false;  // its last parameter is a word even behind a colon
  while (at < line.size()) {
    if (line[at] == ' ') {
      out += line[at++];
      continue;
    }
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view text = line.substr(at, end - at);
    at = end;
    const bool sender = word == 0 && text[0] == ':';
    hasSender = hasSender || sender;
    const bool command = word == (hasSender ? 1 : 0);
    ++word;
    if (command) {
      nameList = text == "353";
      allWords = nameList || text == "NICK" || text == "MODE" || text == "INVITE";
    }
    if (!sender && text[0] == ':' && !allWords) {
      out += text;
      out += line.substr(at);
      return out;
    }
    const std::size_t lead = text[0] == ':' ? 1 : 0;
    const std::size_t status = nameList ? statusLength(text.substr(lead)) : 0;
    const std::string_view rest = text.substr(lead + status);
    out += text.substr(0, lead + status);
    if (command) {
      out += rest;
    } else if (sender) {
      const std::string_view name = rest.substr(0, rest.find_first_of("!@"));
      out += swappedName(name, a, b);
      out += rest.substr(name.size());
    } else {
      // A target may be a list: "PRIVMSG #pc,bob :hi".
      for (std::size_t from = 0; from <= rest.size();) {
        const std::size_t comma = std::min(rest.find(',', from), rest.size());
        if (from > 0) out += ',';
        out += swappedName(rest.substr(from, comma - from), a, b);
        from = comma + 1;
      }
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> replacementNickname(std::string_view wanted, int attempt) {
  if (attempt < 0 || attempt >= kAttempts) return std::nullopt;
  std::string base;
  for (char c : wanted) {
    if (isNicknameCharacter(c, base.empty())) base += c;
  }
  if (base.empty()) base = "guest";
  if (attempt == 0) return base.substr(0, kSafeLength);
  return base.substr(0, kSafeLength - 1) + static_cast<char>('0' + attempt);
}

void NicknameAgreement::checkNames() {
  const auto printable = [](std::string_view name) {
    return firstUnprintableAscii(name) == name.size();
  };
  namesPrintable_ = printable(tried_) && printable(asked_.value_or(std::string()));
}

std::string NicknameAgreement::fromCaller(std::string_view line, CallFacts& facts,
                                          std::vector<std::string>& toCaller) {
  if (clientCommandWord(line) == "nick") {
    std::string wanted = firstWordAfterCommand(line);
    if (!facts.registered()) {
      tried_ = wanted;
      attempt_ = 0;
      facts.setCallerNickname(std::move(wanted));
    } else if (isServersNameAlready(wanted, facts)) {
      // The caller hears the change as the server would have said it.
      if (wanted != facts.callerNickname()) {
        toCaller.push_back(":" + facts.callerNickname() + " NICK " + wanted);
      }
      facts.setCallerNickname(std::move(wanted));
    } else {
      asked_ = std::move(wanted);
    }
    checkNames();
    return std::string(line);
  }
  const std::string& mine = facts.callerNickname();
  if (!facts.registered() || mine == facts.serverNickname()) return std::string(line);
  return withNamesSwapped(line, mine, facts.serverNickname());
}

AgreedLines NicknameAgreement::fromServer(std::string_view line, const IrcMessage& m,
                                          const OwnNameNews& news, CallFacts& facts,
                                          std::vector<std::string>& toServer) {
  if (news.welcomed && news.formerName.empty()) return welcomed(line, facts);
  if (!facts.registered()) return duringRegistration(m, facts, toServer);
  // Told after the message of the day, the last thing the caller reads
  // before the session begins.
  if ((m.command == "376" || m.command == "422") && std::exchange(announce_, false)) {
    return replacedBy({withNamesSwapped(line, facts.serverNickname(), facts.callerNickname()),
                       notice(facts, "Others see you as " + facts.serverNickname())});
  }
  if (news.renamed) return renamed(m, facts);
  if (isRefusal(m.command) && (asked_ || m.command == kInUse)) return refused(m, facts);
  const std::string& mine = facts.callerNickname();
  if (mine == facts.serverNickname()) return asReceived();
  std::string agreed = withNamesSwapped(line, facts.serverNickname(), mine);
  if (agreed == line) return asReceived();
  return replacedBy({std::move(agreed)});
}

AgreedLines NicknameAgreement::welcomed(std::string_view line, CallFacts& facts) {
  if (facts.callerNickname().empty()) facts.setCallerNickname(facts.serverNickname());
  announce_ = facts.serverNickname() != facts.callerNickname();
  return replacedBy({withNamesSwapped(line, facts.serverNickname(), facts.callerNickname())});
}

AgreedLines NicknameAgreement::duringRegistration(const IrcMessage& m, CallFacts& facts,
                                                  std::vector<std::string>& toServer) {
  if (!isRefusal(m.command) || facts.callerNickname().empty()) return asReceived();
  if (m.command == kInUse) {
    // Another user has the name: the caller takes its previous one back,
    // empty at start-up, and the user chooses again.
    facts.setCallerNickname(std::string());
    tried_.clear();
    return asReceived();
  }
  while (attempt_ < kAttempts) {
    const std::optional<std::string> next = replacementNickname(facts.callerNickname(), attempt_++);
    if (!next || isSameName(*next, tried_)) continue;
    const std::string refused = std::exchange(tried_, *next);
    toServer.push_back("NICK " + tried_);
    return replacedBy({notice(
        facts, "Nickname " + refused + " refused (" + lastParam(m) + "), trying " + tried_)});
  }
  return asReceived();
}

AgreedLines NicknameAgreement::renamed(const IrcMessage& m, CallFacts& facts) {
  const std::string& server = facts.serverNickname();
  // The answer to the caller's "nick" is the name asked for, or that name
  // cut to the server's length; any other name is the server's own choice.
  const bool answers = asked_ && !server.empty() && server.size() <= asked_->size() &&
                       isSameName(std::string_view(*asked_).substr(0, server.size()), server);
  if (!answers) {
    return replacedBy(
        {notice(facts, "The server changed your nickname: others see you as " + server)});
  }
  const std::string before = facts.callerNickname();
  facts.setCallerNickname(*std::exchange(asked_, std::nullopt));
  const std::string_view rest = m.prefix.substr(nickOfPrefix(m.prefix).size());
  std::vector<std::string> out{":" + before + std::string(rest) + " NICK " +
                               facts.callerNickname()};
  if (server != facts.callerNickname()) {
    out.push_back(notice(facts, "Others see you as " + server));
  }
  return replacedBy(std::move(out));
}

AgreedLines NicknameAgreement::refused(const IrcMessage& m, const CallFacts& facts) {
  const std::string reason = lastParam(m);
  const std::string words = refusedWords(m);
  if (!asked_) {
    // Nobody asked: the caller's nickname stays; the reply is only news.
    return replacedBy({"NOTICE * :*** " + (words.empty() ? reason : words + ": " + reason)});
  }
  const std::string wanted = *std::exchange(asked_, std::nullopt);
  // GCC 12 takes a literal + a temporary std::string for an overlapping copy
  // once optimised (a false -Wrestrict): appended instead.
  const std::string lead =
      std::string(":").append(m.prefix).append(" 433 ").append(facts.callerNickname()).append(" ");
  // The caller shows "already in use" for a 433 with a reason, and takes its
  // previous nickname back silently for one without.
  if (m.command == kInUse) return replacedBy({lead + wanted + " :" + reason});
  return replacedBy(
      {notice(facts, "Nickname " + wanted + " refused: " + reason), lead + wanted + " :"});
}

}  // namespace yarnwick::node
