#include "node/gateway/mirc_formatting.h"

#include <cctype>

#include "base/ascii_text.h"
#include "base/printable_ascii.h"

namespace yarnwick::node {
namespace {

constexpr char kBold = 0x02;
constexpr char kColour = 0x03;
constexpr char kHexColour = 0x04;
constexpr char kReset = 0x0F;
constexpr char kMonospace = 0x11;
constexpr char kReverse = 0x16;
constexpr char kItalic = 0x1D;
constexpr char kStrike = 0x1E;
constexpr char kUnderline = 0x1F;

bool isToggle(char c) {
  return c == kBold || c == kReset || c == kMonospace || c == kReverse || c == kItalic ||
         c == kStrike || c == kUnderline;
}

bool isFormattingCode(char c) {
  return isToggle(c) || c == kColour || c == kHexColour;
}

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Skips up to `most` characters of the given class.
template <typename Test>
std::size_t skipRun(std::string_view text, std::size_t at, std::size_t most, Test test) {
  std::size_t taken = 0;
  while (at < text.size() && taken < most && test(text[at])) {
    ++at;
    ++taken;
  }
  return at;
}

// A colour code is followed by a foreground number and an optional comma
// and background number; the comma belongs to the text when no number
// follows it.
template <typename Test>
std::size_t skipColourArguments(std::string_view text, std::size_t at, std::size_t width,
                                Test test) {
  const std::size_t afterForeground = skipRun(text, at, width, test);
  if (afterForeground == at) return at;
  if (afterForeground + 1 < text.size() && text[afterForeground] == ',' &&
      test(text[afterForeground + 1])) {
    return skipRun(text, afterForeground + 1, width, test);
  }
  return afterForeground;
}

}  // namespace

std::string stripMircFormatting(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at++];
    if (isToggle(c)) continue;
    if (c == kColour) {
      at = skipColourArguments(text, at, 2, isDigit);
      continue;
    }
    if (c == kHexColour) {
      at = skipColourArguments(text, at, 6, isHex);
      continue;
    }
    plain += c;
  }
  return plain;
}

bool hasMircFormatting(std::string_view text) {
  // Every code is a control byte.
  for (const char c : text.substr(firstUnprintableAscii(text))) {
    if (isFormattingCode(c)) return true;
  }
  return false;
}

}  // namespace yarnwick::node
