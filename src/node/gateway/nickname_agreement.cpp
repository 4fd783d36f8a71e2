#include "node/gateway/nickname_agreement.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii_text.h"
#include "node/gateway/client_line_translator.h"
#include "node/gateway/irc_message.h"

namespace yarnwick::node {
namespace {

// Replies that refuse a nickname; the caller knows only the first kind.
constexpr std::array<std::string_view, 10> kRefusals{
    "431",  // :srv 431 me :No nickname given
    "432",  // :srv 432 me bad! :Erroneous nickname
    "433",  // :srv 433 me bob :Nickname is already in use
    "435",  // :srv 435 me bob #pc :Cannot change nickname while banned on channel
    "436",  // :srv 436 me bob :Nickname collision
    "437",  // :srv 437 me bob :Nick/channel is temporarily unavailable
    "438",  // :srv 438 me bob :Nick change too fast
    "447",  // :srv 447 me :Can not change nickname while on #pc (+N is set)
    "484",  // :srv 484 me :Your connection is restricted
    "400",  // :srv 400 me NICK :Could not process invalid parameters
};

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

// The line with every word that names `from` as the user written as `to`:
// the sender's nickname, the words before the free text and, in a name
// list, the entries of the free text.
std::string renamed(std::string_view line, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  int word = 0;
  bool hasSender = false;
  bool nameList = false;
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
    if (command) nameList = text == "353";
    if (!sender && text[0] == ':' && !nameList) {
      out += text;
      out += line.substr(at);
      return out;
    }
    const std::size_t lead = text[0] == ':' ? 1 : 0;
    const std::size_t status = nameList ? statusLength(text.substr(lead)) : 0;
    const std::string_view rest = text.substr(lead + status);
    const std::string_view name = sender ? rest.substr(0, rest.find_first_of("!@")) : rest;
    if (command || !isSameName(name, from)) {
      out += text;
      continue;
    }
    out += text.substr(0, lead + status);
    out += to;
    out += rest.substr(name.size());
  }
  return out;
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

AgreedLines asReceived() {
  return {true, {}};
}

AgreedLines replacedBy(std::vector<std::string> lines) {
  return {false, std::move(lines)};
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

std::string NicknameAgreement::fromCaller(std::string_view line,
                                          std::vector<std::string>& toCaller) {
  if (clientCommandWord(line) == "nick") {
    const std::string wanted = firstWordAfterCommand(line);
    if (!registered_) {
      callerNick_ = tried_ = wanted;
      attempt_ = 0;
    } else if (wanted == serverNick_ || (nickLength_ > 0 && wanted.size() > nickLength_ &&
                                         wanted.substr(0, nickLength_) == serverNick_)) {
      // The server will not answer a change to the name it already has;
      // the caller hears the change as the server would have said it.
      if (wanted != callerNick_) toCaller.push_back(":" + callerNick_ + " NICK " + wanted);
      callerNick_ = wanted;
    } else {
      asked_ = wanted;
    }
    return std::string(line);
  }
  if (!registered_ || callerNick_ == serverNick_) return std::string(line);
  return renamed(line, callerNick_, serverNick_);
}

AgreedLines NicknameAgreement::fromServer(std::string_view line, const IrcMessage& m,
                                          std::vector<std::string>& toServer) {
  return registered_ ? afterRegistration(line, m) : duringRegistration(line, m, toServer);
}

std::string NicknameAgreement::notice(const std::string& text) const {
  return ":" + serverName_ + " NOTICE " + callerNick_ + " :" + text;
}

AgreedLines NicknameAgreement::duringRegistration(std::string_view line, const IrcMessage& m,
                                                  std::vector<std::string>& toServer) {
  if (m.command == "001" && !m.params.empty()) {
    registered_ = true;
    serverNick_ = m.params[0];
    serverName_ = m.prefix;
    if (callerNick_.empty()) callerNick_ = serverNick_;
    announce_ = serverNick_ != callerNick_;
    return replacedBy({renamed(line, serverNick_, callerNick_)});
  }
  if (!isRefusal(m.command) || callerNick_.empty()) return asReceived();
  serverName_ = m.prefix;
  while (attempt_ < kAttempts) {
    const std::optional<std::string> next = replacementNickname(callerNick_, attempt_++);
    if (!next || isSameName(*next, tried_)) continue;
    const std::string refused = std::exchange(tried_, *next);
    toServer.push_back("NICK " + tried_);
    return replacedBy(
        {notice("Nickname " + refused + " refused (" + lastParam(m) + "), trying " + tried_)});
  }
  return asReceived();
}

AgreedLines NicknameAgreement::afterRegistration(std::string_view line, const IrcMessage& m) {
  if (m.command == "005") learnLimit(m);
  // Told after the message of the day, the last thing the caller reads
  // before the session begins.
  if ((m.command == "376" || m.command == "422") && std::exchange(announce_, false)) {
    return replacedBy(
        {renamed(line, serverNick_, callerNick_), notice("Others see you as " + serverNick_)});
  }
  const std::string_view sender = nickOfPrefix(m.prefix);
  if (m.command == "NICK" && !m.params.empty() && isUserPrefix(m.prefix) &&
      isSameName(sender, serverNick_)) {
    serverNick_ = m.params[0];
    if (!asked_) {
      return replacedBy(
          {notice("The server changed your nickname: others see you as " + serverNick_)});
    }
    const std::string before = std::exchange(callerNick_, *std::exchange(asked_, std::nullopt));
    std::vector<std::string> out{":" + before + std::string(m.prefix.substr(sender.size())) +
                                 " NICK " + callerNick_};
    if (serverNick_ != callerNick_) out.push_back(notice("Others see you as " + serverNick_));
    return replacedBy(std::move(out));
  }
  if (isRefusal(m.command) && asked_) {
    const std::string wanted = *std::exchange(asked_, std::nullopt);
    const std::string reason = lastParam(m);
    std::vector<std::string> out;
    if (m.command != "433") out.push_back(notice("Nickname " + wanted + " refused: " + reason));
    // The caller takes its previous nickname back on this reply alone.
    out.push_back(":" + std::string(m.prefix) + " 433 " + callerNick_ + " " + wanted + " :" +
                  reason);
    return replacedBy(std::move(out));
  }
  if (callerNick_ == serverNick_) return asReceived();
  std::string agreed = renamed(line, serverNick_, callerNick_);
  if (agreed == line) return asReceived();
  return replacedBy({std::move(agreed)});
}

void NicknameAgreement::learnLimit(const IrcMessage& m) {
  for (const std::string_view token : m.params) {
    if (token.rfind("NICKLEN=", 0) != 0) continue;
    const std::string_view digits = token.substr(8);
    if (!digits.empty() && allDigits(digits) && digits.size() < 4) {
      nickLength_ = std::stoul(std::string(digits));
    }
  }
}

}  // namespace yarnwick::node
