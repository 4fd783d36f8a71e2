#include "node/gateway/irc_message.h"

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

// Room for the parameters of nearly every line, so that the list is made
// once per message.
constexpr std::size_t kUsualParams = 8;

void skipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && line[at] == ' ') ++at;
}

std::string_view takeWord(std::string_view line, std::size_t& at) {
  const std::size_t start = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.substr(start, at - start);
}

// Where the user part ("!user" or "@host") of a prefix begins; the size
// for a server's name.
std::size_t userPartAt(std::string_view prefix) {
  std::size_t at = 0;
  while (at < prefix.size() && prefix[at] != '!' && prefix[at] != '@') ++at;
  return at;
}

}  // namespace

bool parseIrcMessage(std::string_view line, IrcMessage& into) {
  into.prefix = {};
  into.params.clear();
  std::size_t at = 0;
  if (!line.empty() && line[0] == ':') {
    ++at;
    into.prefix = takeWord(line, at);
  }
  skipBlanks(line, at);
  into.command = takeWord(line, at);
  if (into.command.empty()) return false;
  into.afterCommand = line.substr(at);
  while (true) {
    skipBlanks(line, at);
    if (at >= line.size()) break;
    if (line[at] == ':') {
      into.params.push_back(line.substr(at + 1));
      break;
    }
    into.params.push_back(takeWord(line, at));
  }
  return true;
}

std::optional<IrcMessage> parseIrcMessage(std::string_view line) {
  IrcMessage message;
  message.params.reserve(kUsualParams);
  if (!parseIrcMessage(line, message)) return std::nullopt;
  return message;
}

std::string_view nickOfPrefix(std::string_view prefix) {
  return prefix.substr(0, userPartAt(prefix));
}

bool isUserPrefix(std::string_view prefix) {
  return userPartAt(prefix) < prefix.size();
}

bool isNumericCommand(std::string_view command) {
  return command.size() == 3 && allDigits(command);
}

}  // namespace yarnwick::node
