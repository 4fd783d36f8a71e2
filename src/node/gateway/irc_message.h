#pragma once
// One IRC protocol line taken apart: an optional prefix, the command and its
// parameters, the last of which may have been given as trailing text. The
// parts are views into the line, which must outlive them; a line is taken
// apart once and its parts handed to every step that reads it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick::node {

struct IrcMessage {
  std::string_view prefix;  // without its leading colon; empty when none
  std::string_view command;
  std::vector<std::string_view> params;
  std::string_view afterCommand;  // the raw text behind the command word
};

// Takes apart one line (its CR LF already removed). No result for a line
// without a command.
std::optional<IrcMessage> parseIrcMessage(std::string_view line);
// The same into a message whose storage is used again; false for a line
// without a command.
bool parseIrcMessage(std::string_view line, IrcMessage& into);

// The nickname part of a prefix: "bob!~bob@127.0.0.1" gives "bob".
std::string_view nickOfPrefix(std::string_view prefix);
bool isUserPrefix(std::string_view prefix);
bool isNumericCommand(std::string_view command);

}  // namespace yarnwick::node
