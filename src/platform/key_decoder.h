#pragma once
// Turns the bytes a terminal sends for key presses into PC keys as the
// BIOS delivered them: one character, or NUL and the key's scan code.
// It knows the sequences of xterm, tmux and the Linux console, whatever the
// terminal's TERM claims, and works on explicit times so that the one
// ambiguous case, a lone Esc, is settled by the clock: an Esc with no
// further byte within kLoneEscapeMs is the Esc key; an Esc with a letter
// close behind it is Alt and that letter. Sequences it does not know are
// dropped whole, so they never turn into typed text.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick {

class KeyDecoder {
 public:
  static constexpr std::int64_t kLoneEscapeMs = 25;
  // Longest escape sequence taken in; a longer one is garbage and dropped.
  static constexpr std::size_t kLongestSequence = 32;

  // Bytes read from the terminal at the given time (milliseconds on any
  // clock that never goes back).
  void feed(std::string_view bytes, std::int64_t nowMs);
  // The next key, if one is whole by now.
  std::optional<std::string> next(std::int64_t nowMs);
  // Whether next would give a key now; the key stays.
  bool hasKey(std::int64_t nowMs);
  // Milliseconds from now until an unfinished sequence is settled, 0 when
  // that is due, -1 when none waits: how long a caller may sleep.
  std::int64_t timeout(std::int64_t nowMs) const;

 private:
  void settle(std::int64_t nowMs);
  void decode();

  std::string pending_;  // the start of a sequence still missing bytes
  std::int64_t lastByteMs_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace yarnwick
