#include "node/gateway/server_text.h"

#include "base/printable_ascii.h"

namespace yarnwick::node {
namespace {

constexpr char kDropped = 0;

bool isShownAsItIs(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte != 127;
}

// The byte as the caller is given it; kDropped for none.
char shownAs(char c) {
  if (c == '\t') return ' ';
  return isShownAsItIs(c) ? c : kDropped;
}

// Where the first byte that is not shown as it is stands; the size when
// every byte is. Nearly every line has none, and is then taken whole.
std::size_t firstControlByte(std::string_view text) {
  std::size_t at = firstUnprintableAscii(text);
  while (at < text.size() && isShownAsItIs(text[at])) ++at;
  return at;
}

}  // namespace

TextContents contentsOf(std::string_view text) {
  TextContents contents;
  for (std::size_t at = firstUnprintableAscii(text); at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 128) {
      contents.eightBit = true;
    } else if (byte < 32 || byte == 127) {
      contents.controlBytes = true;
    }
    if (contents.eightBit && contents.controlBytes) break;
  }
  return contents;
}

void appendWithoutControlBytes(std::string& out, std::string_view text) {
  const std::size_t clean = firstControlByte(text);
  out.append(text.substr(0, clean));
  for (const char c : text.substr(clean)) {
    if (const char shown = shownAs(c); shown != kDropped) out += shown;
  }
}

std::string withoutControlBytes(std::string_view text) {
  std::string clean;
  appendWithoutControlBytes(clean, text);
  return clean;
}

void dropControlBytes(std::string& text) {
  std::size_t kept = firstControlByte(text);
  for (std::size_t at = kept; at < text.size(); ++at) {
    if (const char shown = shownAs(text[at]); shown != kDropped) text[kept++] = shown;
  }
  text.resize(kept);
}

}  // namespace yarnwick::node
