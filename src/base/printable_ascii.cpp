#include "base/printable_ascii.h"

#include <cstdint>
#include <cstring>

namespace yarnwick {
namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kTopBits = 0x8080808080808080;

// Whether any of the word's bytes is below n (n at most 128): a byte below
// n borrows into its top bit when n is taken from it, one that had its top
// bit set already is masked out.
constexpr bool anyBelow(std::uint64_t word, std::uint8_t n) {
  return ((word - kEveryByte * n) & ~word & kTopBits) != 0;
}

constexpr bool allPrintable(std::uint64_t word) {
  return (word & kTopBits) == 0 && !anyBelow(word, 32) && !anyBelow(word ^ (kEveryByte * 127), 1);
}

constexpr bool isPrintable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte < 127;
}

}  // namespace

std::size_t firstUnprintableAscii(std::string_view text) {
  std::size_t at = 0;
  for (std::uint64_t word = 0; at + sizeof word <= text.size(); at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (!allPrintable(word)) break;
  }
  while (at < text.size() && isPrintable(text[at])) ++at;
  return at;
}

}  // namespace yarnwick
