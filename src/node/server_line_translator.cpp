#include "node/server_line_translator.h"

#include <array>

#include "base/ascii_text.h"
#include "node/ctcp.h"
#include "node/irc_message.h"
#include "node/mirc_formatting.h"
#include "node/numeric_notices.h"
#include "node/server_text.h"

namespace yarnwick::node {
enum class ServerForm {
  kWords,        // every parameter as a word, no colon
  kText,         // the last parameter is free text behind " :"
  kChannelOnly,  // the first parameter alone (JOIN, PART)
  kNoTarget,     // free text, the second parameter (a nickname) dropped
  kNoSignOn,     // free text, the fourth parameter (a sign-on time) dropped
  kListEntry,    // free text with a "[+modes] " lead removed
  kNameList,     // "NAMREPLY type #chan :names", no prefix
  kWhoReply,     // "WHOREPLY #chan user host server nick flags :name"
  kAsNotice,     // a NOTICE from the server carrying the reply's text
  kMessage,      // PRIVMSG: CTCP ACTION made readable, other CTCP dropped
  kNotice,       // NOTICE: CTCP replies dropped
  kKick,         // passes; a kick of the caller is followed by a PART
  kPing,         // without prefix, so that the caller answers it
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
    ServerRule{"JOIN", "JOIN", ServerForm::kChannelOnly, kNoText},
    ServerRule{"PART", "PART", ServerForm::kChannelOnly, kNoText},
    ServerRule{"NICK", "NICK", ServerForm::kWords, kNoText},
    ServerRule{"INVITE", "INVITE", ServerForm::kWords, kNoText},
    ServerRule{"MODE", "MODE", ServerForm::kWords, kNoText},
    ServerRule{"QUIT", "QUIT", ServerForm::kText, 0},
    ServerRule{"TOPIC", "TOPIC", ServerForm::kText, 1},
    ServerRule{"PRIVMSG", "PRIVMSG", ServerForm::kMessage, 1},
    ServerRule{"NOTICE", "NOTICE", ServerForm::kNotice, 1},
    ServerRule{"KICK", "KICK", ServerForm::kKick, 2},
    ServerRule{"WALLOPS", "WALLOPS", ServerForm::kText, 0},
    ServerRule{"PING", "PING", ServerForm::kPing, kNoText},
    // Replies the caller takes apart
    ServerRule{"301", "301", ServerForm::kText, 2}, ServerRule{"311", "311", ServerForm::kText, 5},
    ServerRule{"312", "312", ServerForm::kNoTarget, 1},
    ServerRule{"313", "313", ServerForm::kText, 2}, ServerRule{"314", "314", ServerForm::kText, 5},
    ServerRule{"315", "315", ServerForm::kText, 2},
    ServerRule{"317", "317", ServerForm::kNoSignOn, 3},
    ServerRule{"321", "321", ServerForm::kText, 2},
    ServerRule{"322", "322", ServerForm::kListEntry, 3},
    ServerRule{"323", "323", ServerForm::kText, 1},
    ServerRule{"324", "324", ServerForm::kWords, kNoText},
    ServerRule{"332", "332", ServerForm::kText, 2},
    ServerRule{"341", "341", ServerForm::kWords, kNoText},
    ServerRule{"352", "WHOREPLY", ServerForm::kWhoReply, kNoText},
    ServerRule{"353", "NAMREPLY", ServerForm::kNameList, kNoText},
    ServerRule{"365", "365", ServerForm::kText, 2}, ServerRule{"366", "366", ServerForm::kText, 2},
    ServerRule{"391", "391", ServerForm::kText, 2}, ServerRule{"401", "401", ServerForm::kText, 2},
    ServerRule{"403", "403", ServerForm::kText, 2}, ServerRule{"404", "404", ServerForm::kText, 2},
    ServerRule{"406", "406", ServerForm::kText, 2}, ServerRule{"411", "411", ServerForm::kText, 1},
    ServerRule{"412", "412", ServerForm::kText, 1}, ServerRule{"421", "421", ServerForm::kText, 2},
    ServerRule{"433", "433", ServerForm::kText, 2}, ServerRule{"473", "473", ServerForm::kText, 2},
    // Numbers whose meaning changed since the caller's day
    ServerRule{"482", "481", ServerForm::kText, 2},               // not channel operator
    ServerRule{"442", "441", ServerForm::kText, 2},               // not on that channel
    ServerRule{"476", "403", ServerForm::kText, 2},               // bad channel name
    ServerRule{"481", "NOTICE", ServerForm::kAsNotice, kNoText},  // not an IRC operator
    ServerRule{"441", "NOTICE", ServerForm::kAsNotice, kNoText},  // they are not on it
};

const ServerRule* findRule(std::string_view command) {
  for (const ServerRule& rule : kServerRules) {
    if (rule.command == command) return &rule;
  }
  return nullptr;
}

using Params = std::vector<std::string>;

std::string joinWords(const Params& params, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < params.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += params[i];
  }
  return out;
}

std::string wordsForm(const Params& params) {
  std::string out;
  for (const std::string& p : params) out += " " + p;
  return out;
}

std::string textForm(const Params& params, std::size_t textFrom) {
  if (params.empty() || params.size() - 1 < textFrom) return wordsForm(params);
  std::string out;
  for (std::size_t i = 0; i + 1 < params.size(); ++i) out += " " + params[i];
  return out + " :" + params.back();
}

Params without(Params params, std::size_t index, std::size_t whenAtLeast) {
  if (params.size() >= whenAtLeast) params.erase(params.begin() + static_cast<long>(index));
  return params;
}

// InspIRCd puts the channel's modes before the topic of a list entry.
std::string withoutModeLead(const std::string& topic) {
  if (topic.empty() || topic[0] != '[') return topic;
  const std::size_t end = topic.find("] ");
  if (end == std::string::npos) return topic == "[]" ? std::string() : topic;
  return topic.substr(end + 2);
}

std::string nameListLine(const Params& params) {
  // ":srv 353 me = #pc :me bob"; some servers leave out the channel type.
  if (params.size() < 3) return {};
  const bool typed = params.size() >= 4;
  std::string type = typed ? params[1] : "=";
  if (type == "@") type = "*";
  const std::string& channel = typed ? params[2] : params[1];
  return "NAMREPLY " + type + " " + channel + " :" + params.back();
}

std::string withoutHopCount(const std::string& trailing) {
  const std::size_t blank = trailing.find(' ');
  if (blank == std::string::npos)
    return trailing.find_first_not_of("0123456789") == 0 ? trailing : std::string();
  if (trailing.find_first_not_of("0123456789") != blank) return trailing;
  return trailing.substr(blank + 1);
}

// Some servers put a token of their own (a server id such as "007A")
// between the hop count and the real name.
std::string withoutServerToken(const std::string& name) {
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos || blank < 3 || blank > 9) return name;
  const std::string_view token = std::string_view(name).substr(0, blank);
  const bool looksLikeId =
      isDigit(token[0]) &&
      token.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  return looksLikeId ? name.substr(blank + 1) : name;
}

std::string whoReplyLine(const Params& params) {
  // ":srv 352 me #pc user host server nick flags :hops Real Name"
  if (params.size() < 8) return {};
  return "WHOREPLY " + joinWords(params, 1, 7) + " :" +
         withoutServerToken(withoutHopCount(params[7]));
}

}  // namespace

void ServerLineTranslator::learnFrom(const std::string& prefix, const std::string& command,
                                     const std::vector<std::string>& params) {
  if (isNumericCommand(command) && !prefix.empty() && !isUserPrefix(prefix) &&
      serverName_.empty()) {
    serverName_ = prefix;
  }
  if (command == "001" && !params.empty()) ownNick_ = params[0];
  if (command == "NICK" && !params.empty() && isSameName(nickOfPrefix(prefix), ownNick_)) {
    ownNick_ = params[0];
  }
}

std::string ServerLineTranslator::senderFor(const IrcMessage& m) const {
  if (!isUserPrefix(m.prefix)) return m.prefix;
  // Replies come from the server, even where one names a user as sender.
  if (isNumericCommand(m.command) && !serverName_.empty()) return serverName_;
  return nickOfPrefix(m.prefix);
}

void ServerLineTranslator::writeEarlyForm(const ServerRule& rule, IrcMessage& m,
                                          const std::string& head,
                                          TranslatedServerLine& result) const {
  auto emit = [&](std::string text) { result.toCaller.push_back(std::move(text)); };
  Params& params = m.params;
  switch (rule.form) {
    case ServerForm::kWords:
      return emit(head + wordsForm(params));
    case ServerForm::kText:
      return emit(head + textForm(params, rule.textFrom));
    case ServerForm::kChannelOnly:
      return emit(head + (params.empty() ? std::string() : " " + params[0]));
    case ServerForm::kNoTarget:
      return emit(head + textForm(without(params, 1, 3), rule.textFrom));
    case ServerForm::kNoSignOn:
      return emit(head + textForm(without(params, 3, 5), rule.textFrom));
    case ServerForm::kListEntry:
      if (!params.empty()) params.back() = withoutModeLead(params.back());
      return emit(head + textForm(params, rule.textFrom));
    case ServerForm::kNameList:
      if (std::string names = nameListLine(params); !names.empty()) emit(names);
      return;
    case ServerForm::kWhoReply:
      if (std::string who = whoReplyLine(params); !who.empty()) emit(who);
      return;
    case ServerForm::kAsNotice:
      if (params.size() >= 2)
        emit(head + " " + params[0] + " :" + joinWords(params, 1, params.size()));
      return;
    case ServerForm::kMessage:
    case ServerForm::kNotice: {
      if (params.size() < 2) return emit(head + wordsForm(params));
      const std::optional<std::string> text = rule.form == ServerForm::kMessage
                                                  ? readableMessageText(params.back())
                                                  : readableNoticeText(params.back());
      if (!text) return;
      params.back() = *text;
      return emit(head + textForm(params, rule.textFrom));
    }
    case ServerForm::kKick:
      emit(head + textForm(params, rule.textFrom));
      // The caller frees a channel slot only on a PART of its own.
      if (params.size() >= 2 && isSameName(params[1], ownNick_)) {
        emit(":" + ownNick_ + " PART " + params[0]);
      }
      return;
    case ServerForm::kPing:
      result.pingToken = params.empty() ? serverName_ : params.back();
      return emit("PING :" + *result.pingToken);
  }
}

void ServerLineTranslator::headList(const IrcMessage& m, const std::string& lead,
                                    TranslatedServerLine& result) {
  if (m.command == "321") listHeaded_ = true;
  if (m.command == "323") listHeaded_ = false;
  if (m.command != "322" || listHeaded_) return;
  listHeaded_ = true;
  result.toCaller.push_back(lead + "321 " + ownNick_ + " Channel :Users Name");
}

TranslatedServerLine ServerLineTranslator::translate(std::string_view rawLine) {
  TranslatedServerLine result;
  std::optional<IrcMessage> parsed = parseIrcMessage(stripMircFormatting(rawLine));
  if (!parsed) return result;
  IrcMessage& m = *parsed;
  learnFrom(m.prefix, m.command, m.params);
  ownMask_.learn(m, ownNick_);
  const std::string sender = senderFor(m);
  const std::string lead = sender.empty() ? std::string() : ":" + sender + " ";
  headList(m, lead, result);
  const ServerRule* rule = findRule(m.command);
  if (rule != nullptr) {
    writeEarlyForm(*rule, m, lead + std::string(rule->sendAs), result);
  } else if (!isNumericCommand(m.command)) {
    result.toCaller.push_back(lead + m.command + m.afterCommand);
  } else if (std::optional<std::string> notice = numericNotice(m)) {
    result.toCaller.push_back(std::move(*notice));
  }
  for (std::string& line : result.toCaller) line = withoutControlBytes(line);
  return result;
}

}  // namespace yarnwick::node
