#pragma once
// What the program leaves on the terminal's normal screen once the full
// screen has gone.
#include <string>

#include "platform/text_console.h"

namespace yarnwick {

// How many of the conversation's last rows stay above the last text of an
// end the user did not choose.
inline constexpr int kConversationRowsKept = 10;

// The last text on page 0 (the closing screen, a fatal message) when page
// 0 is shown. After any end but /quit it comes below the last rows of the
// conversation, so that what the server said last (the reason it gave for
// closing the link) can still be read.
std::string textLeftAfterEnd(const TextConsole& console, int exitStatus);

}  // namespace yarnwick
