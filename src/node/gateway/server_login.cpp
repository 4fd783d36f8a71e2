#include "node/gateway/server_login.h"

#include <algorithm>
#include <array>

#include "base/ascii_text.h"
#include "node/gateway/base64.h"
#include "node/gateway/gateway_output.h"
#include "node/gateway/irc_message.h"

namespace yarnwick::node {
namespace {

enum class ReplyAction { Tell, Take, Succeed, Fail };

struct SaslReply {
  std::string_view numeric;
  ReplyAction action;
};

constexpr std::array kSaslReplies{
    SaslReply{"900", ReplyAction::Tell},  // :srv 900 * nick!u@h joe :You are now logged in as joe
    SaslReply{"901", ReplyAction::Take},  // :srv 901 * nick!u@h :You are now logged out
    SaslReply{"902", ReplyAction::Fail},  // :srv 902 * :You must use a nick assigned to you
    SaslReply{"903", ReplyAction::Succeed},  // :srv 903 * :SASL authentication successful
    SaslReply{"904", ReplyAction::Fail},     // :srv 904 * :SASL authentication failed
    SaslReply{"905", ReplyAction::Fail},     // :srv 905 * :SASL message too long
    SaslReply{"906", ReplyAction::Fail},     // :srv 906 * :SASL authentication aborted
    SaslReply{"907", ReplyAction::Succeed},  // :srv 907 * :You have already authenticated
    SaslReply{"908",
              ReplyAction::Take},  // :srv 908 * PLAIN,EXTERNAL :are available SASL mechanisms
};

// The value of "sasl" in a listing ("sasl=PLAIN,EXTERNAL" gives
// "PLAIN,EXTERNAL", a bare "sasl" an empty value); no result when missing.
std::optional<std::string> saslValue(std::string_view capabilities) {
  std::size_t at = 0;
  while (at < capabilities.size()) {
    const std::size_t end = std::min(capabilities.find(' ', at), capabilities.size());
    const std::string_view word = capabilities.substr(at, end - at);
    if (word == "sasl") return std::string();
    if (word.rfind("sasl=", 0) == 0) return std::string(word.substr(5));
    at = end + 1;
  }
  return std::nullopt;
}

bool offersMechanism(const std::string& mechanisms, std::string_view wanted) {
  if (mechanisms.empty()) return true;  // mechanisms not named: try ours
  const std::string list = "," + mechanisms + ",";
  // GCC 12 takes a literal + a temporary std::string for an
  // overlapping copy once optimised (a false -Wrestrict): appended instead.
  return list.find(std::string(",").append(wanted).append(",")) != std::string::npos;
}

bool isCapCommandRefused(const IrcMessage& m) {
  // :srv 421 * CAP :Unknown command / :srv 451 * CAP :You have not registered
  return (m.command == "421" || m.command == "451") && m.params.size() >= 2 &&
         lowerCase(m.params[1]) == "cap";
}

}  // namespace

void ServerLogin::start(Millis now, GatewayOutput& out) {
  if (stage_ != Stage::NotStarted) return;
  if (settings_.serverPassword) out.toServer.push_back("PASS :" + settings_.passSecret);
  if (!settings_.sasl()) {
    finish(out);
    return;
  }
  out.toServer.push_back("CAP LS 302");
  stage_ = Stage::Listing;
  deadline_ = now + kAnswerLimit;
}

void ServerLogin::passCallerLine(std::string line, GatewayOutput& out) {
  if (done()) {
    out.toServer.push_back(std::move(line));
  } else {
    held_.push_back(std::move(line));
  }
}

bool ServerLogin::takeServerLine(const IrcMessage& m, GatewayOutput& out) {
  if (stage_ == Stage::NotStarted || done()) return false;
  if (m.command == "CAP" && m.params.size() >= 3) {
    const std::string_view sub = m.params[1];
    if (sub == "LS" && stage_ == Stage::Listing) {
      const bool more = m.params.size() >= 4 && m.params[2] == "*";
      listed_ += ' ';
      listed_ += m.params.back();
      if (!more) listed(listed_, out);
    } else if (sub == "ACK" && stage_ == Stage::Requesting) {
      out.toServer.push_back(std::string("AUTHENTICATE ") + mechanism());
      stage_ = Stage::Mechanism;
    } else if (sub == "NAK" && stage_ == Stage::Requesting) {
      fail("the server refused SASL", out);
    }
    return true;
  }
  if (m.command == "AUTHENTICATE") {
    if (stage_ == Stage::Mechanism && !m.params.empty() && m.params[0] == "+") {
      sendCredentials(out);
    }
    return true;
  }
  if (isCapCommandRefused(m)) {
    serverKnowsCap_ = false;
    fail("the server offers no SASL", out);
    return true;
  }
  const auto* reply = std::find_if(kSaslReplies.begin(), kSaslReplies.end(),
                                   [&](const SaslReply& r) { return r.numeric == m.command; });
  if (reply == kSaslReplies.end()) return false;
  const std::string text(m.params.empty() ? std::string_view() : m.params.back());
  switch (reply->action) {
    case ReplyAction::Tell:
      tellCaller(text, out);
      break;
    case ReplyAction::Take:
      break;
    case ReplyAction::Succeed:
      finish(out);
      break;
    case ReplyAction::Fail:
      fail(text, out);
      break;
  }
  return true;
}

void ServerLogin::listed(const std::string& capabilities, GatewayOutput& out) {
  const std::optional<std::string> sasl = saslValue(capabilities);
  if (!sasl) {
    fail("the server offers no SASL", out);
  } else if (!offersMechanism(*sasl, mechanism())) {
    fail(std::string("the server offers no SASL ") + mechanism(), out);
  } else {
    out.toServer.push_back("CAP REQ :sasl");
    stage_ = Stage::Requesting;
  }
}

const char* ServerLogin::mechanism() const {
  return settings_.saslExternal ? "EXTERNAL" : "PLAIN";
}

void ServerLogin::sendCredentials(GatewayOutput& out) {
  stage_ = Stage::Credentials;
  if (settings_.saslExternal) {
    out.toServer.push_back("AUTHENTICATE +");  // no other identity than the certificate's
    return;
  }
  const std::string& account = settings_.saslAccount;
  const std::string encoded = base64(account + std::string(1, '\0') + account +
                                     std::string(1, '\0') + settings_.saslSecret);
  for (std::size_t at = 0; at < encoded.size(); at += kChunk) {
    out.toServer.push_back("AUTHENTICATE " + encoded.substr(at, kChunk));
  }
  // A last piece of exactly the full size says it is not the last.
  if (encoded.size() % kChunk == 0) out.toServer.push_back("AUTHENTICATE +");
}

void ServerLogin::finish(GatewayOutput& out) {
  if (stage_ != Stage::NotStarted && serverKnowsCap_) out.toServer.push_back("CAP END");
  stage_ = Stage::Done;
  for (std::string& line : held_) out.toServer.push_back(std::move(line));
  held_.clear();
}

void ServerLogin::fail(std::string_view reason, GatewayOutput& out) {
  const std::string& account = settings_.saslAccount;
  tellCaller(
      "SASL login" + (account.empty() ? "" : " as " + account) + " failed: " + std::string(reason),
      out);
  finish(out);
}

void ServerLogin::tellCaller(std::string_view text, GatewayOutput& out) const {
  out.toCaller.push_back("NOTICE AUTH :*** " + std::string(text));
}

void ServerLogin::due(Millis now, GatewayOutput& out) {
  if (stage_ == Stage::NotStarted || done() || now < deadline_) return;
  fail("no answer from the server", out);
}

std::optional<Millis> ServerLogin::nextDeadline() const {
  if (stage_ == Stage::NotStarted || done()) return std::nullopt;
  return deadline_;
}

}  // namespace yarnwick::node
