#include "node/gateway/server_line_translator.h"

#include <array>
#include <limits>

#include "base/ascii_text.h"
#include "node/gateway/call_facts.h"
#include "node/gateway/ctcp.h"
#include "node/gateway/irc_message.h"
#include "node/gateway/numeric_notices.h"

namespace yarnwick::node {
enum class ServerForm {
  Words,        // every parameter as a word, no colon
  Text,         // the last parameter is free text behind " :"
  ChannelOnly,  // the first parameter alone (JOIN, PART)
  NoTarget,     // free text, the second parameter (a nickname) dropped
  NoSignOn,     // free text, the fourth parameter (a sign-on time) dropped
  ListEntry,    // free text with a "[+modes] " lead removed
  NameList,     // "NAMREPLY type #chan :names", no prefix
  WhoReply,     // "WHOREPLY #chan user host server nick flags :name"
  Message,      // PRIVMSG: CTCP ACTION made readable, other CTCP dropped
  Notice,       // NOTICE: CTCP replies dropped
  Kick,         // passes; a kick of the caller is followed by a PART
};

struct ServerRule {
  std::string_view command;  // as today's servers send it
  std::string_view sendAs;   // as the caller takes it
  ServerForm form;
  std::size_t textFrom;  // the last parameter is free text at this index or later
                         // (for the reshaped forms: after reshaping)
};

namespace {

constexpr std::size_t kNoText = 99;

constexpr std::array kServerRules{
    // Events
    ServerRule{"JOIN", "JOIN", ServerForm::ChannelOnly, kNoText},
    ServerRule{"PART", "PART", ServerForm::ChannelOnly, kNoText},
    ServerRule{"NICK", "NICK", ServerForm::Words, kNoText},
    ServerRule{"INVITE", "INVITE", ServerForm::Words, kNoText},
    ServerRule{"MODE", "MODE", ServerForm::Words, kNoText},
    ServerRule{"QUIT", "QUIT", ServerForm::Text, 0},
    ServerRule{"TOPIC", "TOPIC", ServerForm::Text, 1},
    ServerRule{"PRIVMSG", "PRIVMSG", ServerForm::Message, 1},
    ServerRule{"NOTICE", "NOTICE", ServerForm::Notice, 1},
    ServerRule{"KICK", "KICK", ServerForm::Kick, 2},
    ServerRule{"WALLOPS", "WALLOPS", ServerForm::Text, 0},
    // Replies the caller takes apart
    ServerRule{"301", "301", ServerForm::Text, 2}, ServerRule{"311", "311", ServerForm::Text, 5},
    ServerRule{"312", "312", ServerForm::NoTarget, 1},
    ServerRule{"313", "313", ServerForm::Text, 2}, ServerRule{"314", "314", ServerForm::Text, 5},
    ServerRule{"315", "315", ServerForm::Text, 2},
    ServerRule{"317", "317", ServerForm::NoSignOn, 3},
    ServerRule{"321", "321", ServerForm::Text, 2},
    ServerRule{"322", "322", ServerForm::ListEntry, 3},
    ServerRule{"323", "323", ServerForm::Text, 1},
    ServerRule{"324", "324", ServerForm::Words, kNoText},
    ServerRule{"332", "332", ServerForm::Text, 2},
    ServerRule{"341", "341", ServerForm::Words, kNoText},
    ServerRule{"352", "WHOREPLY", ServerForm::WhoReply, kNoText},
    ServerRule{"353", "NAMREPLY", ServerForm::NameList, kNoText},
    ServerRule{"365", "365", ServerForm::Text, 2}, ServerRule{"366", "366", ServerForm::Text, 2},
    ServerRule{"391", "391", ServerForm::Text, 2}, ServerRule{"401", "401", ServerForm::Text, 2},
    ServerRule{"403", "403", ServerForm::Text, 2}, ServerRule{"404", "404", ServerForm::Text, 2},
    ServerRule{"406", "406", ServerForm::Text, 2}, ServerRule{"411", "411", ServerForm::Text, 1},
    ServerRule{"412", "412", ServerForm::Text, 1}, ServerRule{"421", "421", ServerForm::Text, 2},
    ServerRule{"433", "433", ServerForm::Text, 2}, ServerRule{"473", "473", ServerForm::Text, 2},
    // Numbers whose meaning changed since the caller's day
    ServerRule{"482", "481", ServerForm::Text, 2},  // not channel operator
    ServerRule{"442", "441", ServerForm::Text, 2},  // not on that channel
    ServerRule{"476", "403", ServerForm::Text, 2},  // bad channel name
};

const ServerRule* findRule(std::string_view command) {
  for (const ServerRule& rule : kServerRules) {
    if (rule.command == command) return &rule;
  }
  return nullptr;
}

using Params = std::vector<std::string_view>;

// " a b c": each parameter in [from, to) as a word; to the last by default.
void appendWords(std::string& out, const Params& params, std::size_t from = 0,
                 std::size_t to = std::numeric_limits<std::size_t>::max()) {
  for (std::size_t i = from; i < to && i < params.size(); ++i) {
    out += ' ';
    out += params[i];
  }
}

// " a b :c" when the last parameter is at textFrom or later, else " a b c";
// `last` stands for the last parameter.
void appendTextForm(std::string& out, const Params& params, std::size_t textFrom,
                    std::string_view last) {
  if (params.empty()) return;
  appendWords(out, params, 0, params.size() - 1);
  out += params.size() - 1 < textFrom ? " " : " :";
  out += last;
}

void appendTextForm(std::string& out, const Params& params, std::size_t textFrom) {
  if (!params.empty()) appendTextForm(out, params, textFrom, params.back());
}

Params without(Params params, std::size_t index, std::size_t whenAtLeast) {
  if (params.size() >= whenAtLeast) params.erase(params.begin() + static_cast<long>(index));
  return params;
}

// InspIRCd and ircd-hybrid put the channel's modes before the topic of a
// list entry ("[+nt] chat here"); a channel without a topic has the modes
// alone ("[+nt]").
std::string_view withoutModeLead(std::string_view topic) {
  if (topic.empty() || topic[0] != '[') return topic;
  const std::size_t end = topic.find("] ");
  if (end != std::string_view::npos) return topic.substr(end + 2);
  const bool modesAlone = topic.back() == ']' && topic.find(' ') == std::string_view::npos;
  return modesAlone ? std::string_view() : topic;
}

std::string nameListLine(const Params& params) {
  // ":srv 353 me = #pc :me bob"; some servers leave out the channel type.
  if (params.size() < 3) return {};
  const bool typed = params.size() >= 4;
  std::string_view type = typed ? params[1] : "=";
  if (type == "@") type = "*";
  const std::string_view channel = typed ? params[2] : params[1];
  std::string line = "NAMREPLY ";
  line += type;
  line += ' ';
  line += channel;
  line += " :";
  line += params.back();
  return line;
}

std::string_view withoutHopCount(std::string_view trailing) {
  const std::size_t blank = trailing.find(' ');
  if (blank == std::string_view::npos)
    return trailing.find_first_not_of("0123456789") == 0 ? trailing : std::string_view();
  if (trailing.find_first_not_of("0123456789") != blank) return trailing;
  return trailing.substr(blank + 1);
}

// Some servers put a token of their own (a server id such as "007A")
// between the hop count and the real name.
std::string_view withoutServerToken(std::string_view name) {
  const std::size_t blank = name.find(' ');
  if (blank == std::string_view::npos || blank < 3 || blank > 9) return name;
  const std::string_view token = name.substr(0, blank);
  const bool looksLikeId =
      isDigit(token[0]) &&
      token.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  return looksLikeId ? name.substr(blank + 1) : name;
}

std::string whoReplyLine(const Params& params) {
  // ":srv 352 me #pc user host server nick flags :hops Real Name"
  if (params.size() < 8) return {};
  std::string line = "WHOREPLY";
  appendWords(line, params, 1, 7);
  line += " :";
  line += withoutServerToken(withoutHopCount(params[7]));
  return line;
}

// The text of a message or notice as the caller reads it; no result when
// the caller is not to see it. `readable` holds a text made anew.
std::optional<std::string_view> readableText(ServerForm form, std::string_view text,
                                             std::string& readable) {
  if (!isCtcp(text)) return text;
  std::optional<std::string> made =
      form == ServerForm::Message ? readableMessageText(text) : readableNoticeText(text);
  if (!made) return std::nullopt;
  readable = std::move(*made);
  return readable;
}

}  // namespace

namespace {

std::string_view senderFor(const IrcMessage& m, const CallFacts& facts) {
  if (!isUserPrefix(m.prefix)) return m.prefix;
  // Replies come from the server, even where one names a user as sender.
  if (isNumericCommand(m.command) && !facts.serverName().empty()) return facts.serverName();
  return nickOfPrefix(m.prefix);
}

}  // namespace

void ServerLineTranslator::writeEarlyForm(const ServerRule& rule, const IrcMessage& m,
                                          const CallFacts& facts, std::string line,
                                          std::vector<std::string>& toCaller) const {
  auto emit = [&](std::string text) { toCaller.push_back(std::move(text)); };
  const Params& params = m.params;
  switch (rule.form) {
    case ServerForm::Words:
      appendWords(line, params);
      return emit(std::move(line));
    case ServerForm::Text:
      appendTextForm(line, params, rule.textFrom);
      return emit(std::move(line));
    case ServerForm::ChannelOnly:
      appendWords(line, params, 0, 1);
      return emit(std::move(line));
    case ServerForm::NoTarget:
      appendTextForm(line, without(params, 1, 3), rule.textFrom);
      return emit(std::move(line));
    case ServerForm::NoSignOn:
      appendTextForm(line, without(params, 3, 5), rule.textFrom);
      return emit(std::move(line));
    case ServerForm::ListEntry:
      if (!params.empty()) {
        appendTextForm(line, params, rule.textFrom, withoutModeLead(params.back()));
      }
      return emit(std::move(line));
    case ServerForm::NameList:
      if (std::string names = nameListLine(params); !names.empty()) emit(std::move(names));
      return;
    case ServerForm::WhoReply:
      if (std::string who = whoReplyLine(params); !who.empty()) emit(std::move(who));
      return;
    case ServerForm::Message:
    case ServerForm::Notice: {
      if (params.size() < 2) {
        appendWords(line, params);
        return emit(std::move(line));
      }
      std::string made;
      const std::optional<std::string_view> text = readableText(rule.form, params.back(), made);
      if (!text) return;
      appendTextForm(line, params, rule.textFrom, *text);
      return emit(std::move(line));
    }
    case ServerForm::Kick:
      appendTextForm(line, params, rule.textFrom);
      emit(std::move(line));
      // The caller frees a channel slot only on a PART of its own.
      if (params.size() >= 2 && isSameName(params[1], facts.callerNickname())) {
        emit(":" + facts.callerNickname() + " PART " + std::string(params[0]));
      }
      return;
  }
}

void ServerLineTranslator::headList(const IrcMessage& m, const CallFacts& facts,
                                    const std::string& lead, std::vector<std::string>& toCaller) {
  if (m.command == "321") listHeaded_ = true;
  if (m.command == "323") listHeaded_ = false;
  if (m.command != "322" || listHeaded_) return;
  listHeaded_ = true;
  toCaller.push_back(lead + "321 " + facts.callerNickname() + " Channel :Users Name");
}

void ServerLineTranslator::translate(const IrcMessage& m, const CallFacts& facts,
                                     std::vector<std::string>& toCaller) {
  const std::string_view sender = senderFor(m, facts);
  std::string lead;
  if (!sender.empty()) {
    lead += ':';
    lead += sender;
    lead += ' ';
  }
  headList(m, facts, lead, toCaller);
  if (const ServerRule* rule = findRule(m.command)) {
    writeEarlyForm(*rule, m, facts, lead + std::string(rule->sendAs), toCaller);
  } else if (!isNumericCommand(m.command)) {
    std::string line = std::move(lead);
    line += m.command;
    line += m.afterCommand;
    toCaller.push_back(std::move(line));
  } else if (std::optional<std::string> notice = numericNotice(m, lead)) {
    toCaller.push_back(std::move(*notice));
  }
}

}  // namespace yarnwick::node
