#pragma once
// A line that carries bytes at its own speed, as a real one does: ten bits
// a character (start bit, seven data bits and parity or eight data bits,
// stop bit), so a 2400 bit/s line carries 240 characters a second. A line
// left idle banks no more than a few characters' worth to send at once.
#include <cstddef>
#include <optional>

#include "node/common/node_clock.h"

namespace yarnwick::node {

class LinePace {
 public:
  static constexpr int kBitsPerCharacter = 10;
  // How much an idle line may send at once, in milliseconds of its time:
  // a few characters, so a line is woken a few dozen times a second at most
  // (and two characters at least, on the slowest lines).
  static constexpr double kBurstMillis = 20;

  // bitsPerSecond 0: the line is not paced.
  void setSpeed(int bitsPerSecond) {
    charactersPerSecond_ = bitsPerSecond / static_cast<double>(kBitsPerCharacter);
  }
  bool paced() const { return charactersPerSecond_ > 0; }

  // Characters the line may carry at `now`.
  std::size_t allowance(Millis now);
  // `count` characters went out at `now`.
  void carried(std::size_t count, Millis now);
  // When the next character may go, once the allowance is spent; none on
  // a line that is not paced.
  std::optional<Millis> nextAt() const;

 private:
  double burst() const;
  double charactersPerSecond_ = 0;
  double freeAt_ = 0;  // the line has carried everything before, in ms
};

}  // namespace yarnwick::node
