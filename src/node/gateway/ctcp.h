#pragma once
// Client-to-client requests travel inside message texts between byte-1
// marks. The caller knows none of them; an ACTION is shown as plain text.
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

// The text is a request or a reply between byte-1 marks; any other text
// is shown as it is.
bool isCtcp(std::string_view text);
// The text of a PRIVMSG as the caller should see it: "* waves" for an
// ACTION, no result for any other request.
std::optional<std::string> readableMessageText(std::string_view text);
// The text of a NOTICE: no result for a CTCP reply.
std::optional<std::string> readableNoticeText(std::string_view text);

}  // namespace yarnwick::node
