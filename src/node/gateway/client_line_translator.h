#pragma once
// Turns one line in the caller's early dialect ("privmsg #pc hello there",
// "user joe 1 1 Joe Smith") into the form today's servers take the same
// way: free text behind a colon, a registration line with its real name.
#include <string>
#include <string_view>

namespace yarnwick::node {

// The line to send (without line end). Lines that need nothing pass
// unchanged.
std::string translateClientLine(std::string_view line);

// The command word of a caller's line, lower-cased ("PONG" gives "pong").
std::string clientCommandWord(std::string_view line);

}  // namespace yarnwick::node
