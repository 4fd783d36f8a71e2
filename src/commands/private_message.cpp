/*
 * Cuts a /msg line at its first two blanks into command word, receiver and message, and sends the
 * last two after the prefix.
 */
#include "commands/private_message.h"

#include <string>

namespace yarnwick {

void sendPrivateMessage(SessionState& s, std::string_view line, std::string_view prefix) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return;
  const std::string_view rest = line.substr(first + 1);
  const std::size_t second = rest.find(' ');
  // "/msg bob" has no second blank and sends nothing; "/msg bob " sends an empty message.
  if (second == std::string_view::npos) return;
  std::string message(prefix);
  message += rest.substr(0, second);
  message += ' ';
  message += rest.substr(second + 1);
  message += "\r\n";
  s.platform.serial.sendText(message);
}

}  // namespace yarnwick
