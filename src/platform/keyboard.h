#pragma once
// The keyboard as the PC BIOS delivered it: one key at a time, either one
// character or the byte 0 followed by the key's scan code.
#include <optional>
#include <string>

namespace yarnwick {

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr char kAltQ = 16;
inline constexpr char kAltH = 35;
inline constexpr char kAltL = 38;
inline constexpr char kAltC = 46;
inline constexpr char kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr char kHome = 71;
inline constexpr char kUp = 72;
inline constexpr char kPgUp = 73;
inline constexpr char kLeft = 75;
inline constexpr char kRight = 77;
inline constexpr char kEnd = 79;
inline constexpr char kDown = 80;
inline constexpr char kPgDn = 81;
inline constexpr char kIns = 82;
inline constexpr char kDel = 83;
}  // namespace scan

// An extended key as the console delivers it: NUL and the scan code.
inline std::string extendedKey(char scanCode) {
  return std::string{'\0', scanCode};
}

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key if one waits, without waiting.
  virtual std::optional<std::string> pollKey() = 0;
  // Sleeps until a key waits; the key stays for the next pollKey.
  virtual void waitForKey() = 0;
};

}  // namespace yarnwick
