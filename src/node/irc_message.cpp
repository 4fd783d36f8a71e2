/*
 * Splits an IRC line into prefix, command and parameters, and classifies prefixes and commands.
 * The parser moves one index forward through the line, with helpers that skip blanks or take a
 * word.
 */
#include "node/irc_message.h"

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

void skipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && line[at] == ' ') ++at;
}

std::string_view takeWord(std::string_view line, std::size_t& at) {
  const std::size_t start = at;
  while (at < line.size() && line[at] != ' ') ++at;
  return line.substr(start, at - start);
}

}  // namespace

std::optional<IrcMessage> parseIrcMessage(std::string_view line) {
  IrcMessage message;
  std::size_t at = 0;
  if (!line.empty() && line[0] == ':') {
    ++at;
    message.prefix = std::string(takeWord(line, at));
  }
  skipBlanks(line, at);
  message.command = std::string(takeWord(line, at));
  if (message.command.empty()) return std::nullopt;
  // Copied before blanks are skipped, so it keeps them: "PRIVMSG #a :hi there" gives " #a :hi
  // there" here, and the parameters "#a" and "hi there".
  message.afterCommand = std::string(line.substr(at));
  while (true) {
    skipBlanks(line, at);
    if (at >= line.size()) break;
    // Only a colon that starts a parameter opens trailing text; "a:b" stays one word. Trailing
    // text may be empty.
    if (line[at] == ':') {
      message.params.emplace_back(line.substr(at + 1));
      break;
    }
    message.params.emplace_back(takeWord(line, at));
  }
  return message;
}

std::string nickOfPrefix(std::string_view prefix) {
  // With neither mark found, the whole prefix is returned.
  return std::string(prefix.substr(0, prefix.find_first_of("!@")));
}

bool isUserPrefix(std::string_view prefix) {
  return prefix.find_first_of("!@") != std::string_view::npos;
}

bool isNumericCommand(std::string_view command) {
  return command.size() == 3 && allDigits(command);
}

}  // namespace yarnwick::node
