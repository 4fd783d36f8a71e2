// Terminal bytes arriving at fuzzed times. Every key the decoder gives is a
// PC key (one byte that is not NUL, or NUL and a scan code of a key the
// program knows), and once the bytes stop, every key comes out by the time
// the decoder names and nothing is held after it.
#include <cstdint>
#include <set>
#include <string>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace {

using namespace yarnwick;

const std::set<char>& knownScanCodes() {
  static const std::set<char> codes = [] {
    std::set<char> c{scan::kHome, scan::kUp,   scan::kPgUp, scan::kLeft, scan::kRight,
                     scan::kEnd,  scan::kDown, scan::kPgDn, scan::kIns,  scan::kDel};
    for (char f = scan::kF1; f < scan::kF1 + 10; ++f) c.insert(f);
    // Alt with a letter: the rows Q to P, A to L and Z to M of the keyboard.
    for (char a = 16; a <= 25; ++a) c.insert(a);
    for (char a = 30; a <= 38; ++a) c.insert(a);
    for (char a = 44; a <= 50; ++a) c.insert(a);
    return c;
  }();
  return codes;
}

void checkKey(const std::string& key) {
  const bool character = key.size() == 1 && key[0] != '\0';
  const bool extended = key.size() == 2 && key[0] == '\0' && knownScanCodes().count(key[1]) == 1;
  if (!character && !extended) __builtin_trap();
}

void drain(KeyDecoder& decoder, std::int64_t now) {
  for (int i = 0; i < 100000; ++i) {
    const std::optional<std::string> key = decoder.next(now);
    if (!key) return;
    checkKey(*key);
  }
  __builtin_trap();  // more keys than bytes ever fed
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t at = 0;
  while (at < size) {
    // A gap, then a burst of up to 15 bytes.
    const std::uint8_t head = data[at++];
    now += static_cast<std::int64_t>(head >> 4) * 3;
    const std::size_t length = std::min<std::size_t>(head & 0x0F, size - at);
    decoder.feed(std::string(reinterpret_cast<const char*>(data + at), length), now);
    at += length;
    const std::int64_t wait = decoder.timeout(now);
    if (wait > KeyDecoder::kLoneEscapeMs) __builtin_trap();
    if (head & 1) drain(decoder, now);
  }
  const std::int64_t wait = decoder.timeout(now);
  drain(decoder, now + (wait < 0 ? 0 : wait));
  if (decoder.timeout(now + KeyDecoder::kLoneEscapeMs) != -1) __builtin_trap();
  if (decoder.hasKey(now + KeyDecoder::kLoneEscapeMs)) __builtin_trap();
  return 0;
}
