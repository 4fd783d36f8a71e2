#pragma once
// One IRC protocol line taken apart: an optional prefix, the command and its
// parameters, the last of which may have been given as trailing text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick::node {

struct IrcMessage {
  std::string prefix;  // without its leading colon; empty when none
  std::string command;
  std::vector<std::string> params;
  std::string afterCommand;  // the raw text behind the command word
};

// Takes apart one line (its CR LF already removed). No result for a line
// without a command.
std::optional<IrcMessage> parseIrcMessage(std::string_view line);

// The nickname part of a prefix: "bob!~bob@127.0.0.1" gives "bob".
std::string nickOfPrefix(std::string_view prefix);
bool isUserPrefix(std::string_view prefix);
bool isNumericCommand(std::string_view command);

}  // namespace yarnwick::node
