#include "node/gateway/long_lines.h"

#include <iterator>
#include <utility>

namespace yarnwick::node {
namespace {

constexpr std::string_view kRefusal = "NOTICE * :*** That line is too long to send.";

// Not even the server may see a line end or a NUL inside a line.
std::string withoutLineBreaks(std::string_view line) {
  std::string clean;
  clean.reserve(line.size());
  for (const char c : line) {
    if (c != '\r' && c != '\n' && c != '\0') clean += c;
  }
  return clean;
}

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where to end the next piece of a text with `room` bytes for it: at the
// last blank near the limit, else at the limit, never inside a character.
std::size_t cutPoint(std::string_view text, std::size_t room) {
  const std::size_t blank = text.rfind(' ', room);
  if (blank != std::string_view::npos && blank > 0 && room - blank <= kBlankSearch) return blank;
  std::size_t cut = room;
  while (cut > 0 && isContinuationByte(text[cut])) --cut;
  return cut == 0 ? room : cut;
}

// "PRIVMSG #pc :text": the head up to and with the colon, else nothing.
std::size_t messageHeadLength(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  const std::string_view command = line.substr(0, blank);
  if (command != "PRIVMSG" && command != "NOTICE") return 0;
  const std::size_t colon = line.find(" :", blank + 1);
  if (colon == std::string_view::npos || line.find(' ', blank + 1) != colon) return 0;
  return colon + 2;
}

// The shortest room for text worth sending in pieces.
constexpr std::size_t kLeastRoom = 32;

}  // namespace

FittedLine fitForServer(std::string_view rawLine, std::size_t relayPrefix) {
  const std::string line = withoutLineBreaks(rawLine);
  FittedLine fitted;
  const std::size_t head = messageHeadLength(line);
  const std::size_t limit =
      head > 0 ? kServerLineLimit - std::min(relayPrefix, kServerLineLimit) : kServerLineLimit;
  if (line.size() <= limit) {
    fitted.lines.push_back(line);
    return fitted;
  }
  if (head == 0 || limit < head + kLeastRoom) {
    fitted.refused = true;
    return fitted;
  }
  const std::string_view start = std::string_view(line).substr(0, head);
  std::string_view text = std::string_view(line).substr(head);
  const std::size_t room = limit - head;
  while (text.size() > room) {
    const std::size_t cut = cutPoint(text, room);
    fitted.lines.push_back(std::string(start) + std::string(text.substr(0, cut)));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty()) fitted.lines.push_back(std::string(start) + std::string(text));
  return fitted;
}

void fitForServer(GatewayOutput& out, std::size_t relayPrefix, std::size_t from) {
  std::vector<std::string> lines(
      std::make_move_iterator(out.toServer.begin() + static_cast<long>(from)),
      std::make_move_iterator(out.toServer.end()));
  out.toServer.resize(from);
  for (const std::string& line : lines) {
    FittedLine fitted = fitForServer(line, relayPrefix);
    if (fitted.refused) out.toCaller.emplace_back(kRefusal);
    for (std::string& piece : fitted.lines) out.toServer.push_back(std::move(piece));
  }
}

}  // namespace yarnwick::node
