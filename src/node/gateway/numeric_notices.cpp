#include "node/gateway/numeric_notices.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "node/gateway/irc_message.h"

namespace yarnwick::node {
namespace {

// In a template, {1} to {3} are parameters after the caller's nickname,
// {t} the last parameter (the free text), {w} the parameters between the
// nickname and the free text, {m2} the nickname of a mask, {d2} and {d3} a
// time as a date. An empty template drops the reply. A reply not in the
// table reads "*** {w} {t}".
enum class NoticeForm {
  Plain,       // "NOTICE * :text"
  FromServer,  // ":srv NOTICE me :text", for a number the caller once read otherwise
};

struct NumericRule {
  std::string_view number;
  std::string_view shown;
  NoticeForm form = NoticeForm::Plain;
};

constexpr std::string_view kGeneral = "*** {w} {t}";

constexpr std::array kNumericRules{
    NumericRule{"004", ""},  // :srv 004 me srv 1.0 iow biklmnost
    NumericRule{"005", ""},  // :srv 005 me CHANTYPES=# NICKLEN=30 :are supported by this server
    NumericRule{"010", ""},  // :srv 010 me other.srv 6697 :Please use this server
    NumericRule{"042", ""},  // :srv 042 me 0ABCDEF :your unique ID
    NumericRule{"354", ""},  // :srv 354 me 152 #pc ~bob bob H :Bob (a WHOX reply)
    NumericRule{"221", "*** Your user mode is {1}"},  // :srv 221 me +i
    NumericRule{"265", "*** {t}"},  // :srv 265 me 2 3 :Current local users: 2, max: 3
    NumericRule{"266", "*** {t}"},  // :srv 266 me 2 3 :Current global users: 2, max: 3
    NumericRule{"318", "*** {t}"},  // :srv 318 me bob :End of /WHOIS list.
    NumericRule{"319", "*** {1} is on channels {t}"},        // :srv 319 me bob :@#pc #other
    NumericRule{"329", "*** Channel {1} was created {d2}"},  // :srv 329 me #pc 1700000000
    NumericRule{"330", "*** {1} {t} {2}"},                // :srv 330 me bob bobby :is logged in as
    NumericRule{"333", "*** Topic set by {m2} on {d3}"},  // :srv 333 me #pc bob!b@h 1700000000
    NumericRule{"367", "*** {1} bans {2}"},               // :srv 367 me #pc *!*@h bob 1700000000
    NumericRule{"368", "*** {t}"},       // :srv 368 me #pc :End of Channel Ban List
    NumericRule{"369", "*** {t}"},       // :srv 369 me bob :End of WHOWAS
    NumericRule{"372", "{t}"},           // :srv 372 me :- Hello
    NumericRule{"375", "{t}"},           // :srv 375 me :- srv Message of the day -
    NumericRule{"461", "*** {1}: {t}"},  // :srv 461 me PART :Not enough parameters
    // :srv 481 me :Permission Denied- You're not an IRC operator
    NumericRule{"481", "{w} {t}", NoticeForm::FromServer},
    // :srv 441 me bob #pc :They aren't on that channel
    NumericRule{"441", "{w} {t}", NoticeForm::FromServer},
};

constexpr NumericRule kGeneralRule{"", kGeneral};

const NumericRule& ruleFor(std::string_view number) {
  for (const NumericRule& rule : kNumericRules) {
    if (rule.number == number) return rule;
  }
  return kGeneralRule;
}

// The parameters after the caller's nickname, the last one apart.
struct ReplyWords {
  std::vector<std::string_view> words;  // words[1] is the first after the nickname
  std::string_view text;
  std::string middle;
};

ReplyWords replyWords(const IrcMessage& reply) {
  ReplyWords r;
  r.words = reply.params;
  if (r.words.size() >= 2) r.text = r.words.back();
  for (std::size_t i = 1; i + 1 < r.words.size(); ++i) {
    if (!r.middle.empty()) r.middle += ' ';
    r.middle += r.words[i];
  }
  return r;
}

std::string word(const ReplyWords& r, char index) {
  const std::size_t i = static_cast<std::size_t>(index - '0');
  return i < r.words.size() ? std::string(r.words[i]) : std::string();
}

// The value one placeholder ("t", "w", "2", "m2", "d3") stands for.
std::string placeholder(std::string_view name, const ReplyWords& r) {
  if (name == "t") return std::string(r.text);
  if (name == "w") return r.middle;
  if (name.size() == 1) return word(r, name[0]);
  if (name.size() == 2 && name[0] == 'm') return std::string(nickOfPrefix(word(r, name[1])));
  if (name.size() == 2 && name[0] == 'd') return readableTime(word(r, name[1]));
  return std::string();
}

// The template filled in; a value that is empty takes one blank beside it
// away with it.
std::string fill(std::string_view shown, const ReplyWords& r) {
  std::string out;
  std::size_t at = 0;
  while (at < shown.size()) {
    const std::size_t open = shown.find('{', at);
    if (open == std::string_view::npos) {
      out += shown.substr(at);
      break;
    }
    out += shown.substr(at, open - at);
    const std::size_t close = shown.find('}', open);
    const std::string value = placeholder(shown.substr(open + 1, close - open - 1), r);
    out += value;
    at = close + 1;
    if (!value.empty()) continue;
    if (at < shown.size() && shown[at] == ' ') {
      ++at;
    } else if (!out.empty() && out.back() == ' ') {
      out.pop_back();
    }
  }
  return out;
}

}  // namespace

std::string readableTime(const std::string& seconds) {
  long long value = 0;
  const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
  if (error != std::errc() || end != seconds.data() + seconds.size() || value < 0) return seconds;
  const std::time_t time = static_cast<std::time_t>(value);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return seconds;
  char text[64];
  static constexpr std::array<std::string_view, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> kMonths{
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int n = std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d",
                              kDays[static_cast<std::size_t>(parts.tm_wday)].data(),
                              kMonths[static_cast<std::size_t>(parts.tm_mon)].data(), parts.tm_mday,
                              parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : seconds;
}

std::optional<std::string> numericNotice(const IrcMessage& reply, std::string_view lead) {
  const NumericRule& rule = ruleFor(reply.command);
  if (rule.shown.empty()) return std::nullopt;
  const std::string text = fill(rule.shown, replyWords(reply));
  if (text.empty() || text == "***") return std::nullopt;
  if (rule.form == NoticeForm::Plain) return "NOTICE * :" + text;
  if (reply.params.empty()) return std::nullopt;
  return std::string(lead) + "NOTICE " + std::string(reply.params[0]) + " :" + text;
}

}  // namespace yarnwick::node
