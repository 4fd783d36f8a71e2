#include "platform/key_decoder.h"

#include <algorithm>
#include <array>

#include "base/ascii_text.h"
#include "base/charset_conversion.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace yarnwick {
namespace {

constexpr char kEsc = 0x1B;

// What one step of decoding found at the front of the bytes.
struct Step {
  bool complete = false;           // false: more bytes are needed
  std::size_t length = 0;          // bytes taken
  std::optional<std::string> key;  // nothing: the bytes are dropped
  std::string typed;               // characters typed one after another instead
};

Step incomplete() {
  return {};
}
Step key(std::size_t length, std::string k) {
  return {true, length, std::move(k), {}};
}
Step dropped(std::size_t length) {
  return {true, length, std::nullopt, {}};
}

// The PC scan codes of Alt with the letters A to Z.
constexpr std::array<char, 26> kAltLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A B C D E F G H I J K L M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N O P Q R S T U V W X Y Z
};

char functionKey(int number) {
  return static_cast<char>(scan::kF1 + number - 1);
}

// Keys sent as ESC [ number ~ (xterm, tmux, the Linux console).
struct TildeKey {
  int number;
  char scanCode;
};
const std::array<TildeKey, 18> kTildeKeys = {{
    {1, scan::kHome},
    {2, scan::kIns},
    {3, scan::kDel},
    {4, scan::kEnd},
    {5, scan::kPgUp},
    {6, scan::kPgDn},
    {7, scan::kHome},
    {8, scan::kEnd},
    {11, functionKey(1)},
    {12, functionKey(2)},
    {13, functionKey(3)},
    {14, functionKey(4)},
    {15, functionKey(5)},
    {17, functionKey(6)},
    {18, functionKey(7)},
    {19, functionKey(8)},
    {20, functionKey(9)},
    {21, functionKey(10)},
}};

// Keys named by the last byte of ESC [ ... or ESC O ...
struct FinalKey {
  char final;
  char scanCode;
};
const std::array<FinalKey, 10> kFinalKeys = {{
    {'A', scan::kUp},
    {'B', scan::kDown},
    {'C', scan::kRight},
    {'D', scan::kLeft},
    {'H', scan::kHome},
    {'F', scan::kEnd},
    {'P', functionKey(1)},
    {'Q', functionKey(2)},
    {'R', functionKey(3)},
    {'S', functionKey(4)},
}};

// The keypad in application mode sends ESC O and a letter for each key.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxy";
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";

std::optional<char> finalKey(char final) {
  for (const FinalKey& k : kFinalKeys) {
    if (k.final == final) return k.scanCode;
  }
  return std::nullopt;
}

bool isParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool isIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool isFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string altLetterKey(char letter) {
  const int index = lowerLetter(letter) - 'a';
  return extendedKey(kAltLetterScanCodes[static_cast<std::size_t>(index)]);
}

Step altLetter(char letter) {
  return key(2, altLetterKey(letter));
}

// The first number of a parameter text of digits and semicolons such as
// "1;5"; -1 when it has none.
int firstParameter(std::string_view parameters) {
  int value = -1;
  for (char c : parameters) {
    if (c == ';') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
    if (value > 9999) return -1;
  }
  return value;
}

bool onlyDigitsAndSemicolons(std::string_view parameters) {
  for (char c : parameters) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

std::optional<std::string> csiKey(std::string_view parameters, char final) {
  if (!onlyDigitsAndSemicolons(parameters)) return std::nullopt;
  if (final == '~') {
    const int number = firstParameter(parameters);
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == number) return extendedKey(k.scanCode);
    }
    return std::nullopt;
  }
  // Modifiers ride in the parameters (ESC [ 1 ; 5 A is Ctrl-Up): the key counts.
  if (std::optional<char> scanCode = finalKey(final)) return extendedKey(*scanCode);
  return std::nullopt;
}

// ESC [ [ A to E: F1 to F5 on the Linux console.
Step linuxFunctionKey(std::string_view in) {
  if (in.size() < 4) return incomplete();
  if (in[3] >= 'A' && in[3] <= 'E') return key(4, extendedKey(functionKey(in[3] - 'A' + 1)));
  return dropped(4);
}

Step controlSequence(std::string_view in) {
  if (in.size() < 3) return incomplete();
  if (in[2] == '[') return linuxFunctionKey(in);
  const std::size_t end = std::min(in.size(), KeyDecoder::kLongestSequence);
  std::size_t i = 2;
  while (i < end && isParameterByte(in[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < end && isIntermediateByte(in[i])) ++i;
  if (i == KeyDecoder::kLongestSequence) return dropped(i);
  if (i == in.size()) return incomplete();
  // A byte that cannot end a sequence cuts it short; that byte counts on its own.
  if (!isFinalByte(in[i])) return dropped(i);
  const std::string_view parameters = in.substr(2, parametersEnd - 2);
  const bool plain = parametersEnd == i;
  std::optional<std::string> k = plain ? csiKey(parameters, in[i]) : std::nullopt;
  return k ? key(i + 1, *k) : dropped(i + 1);
}

Step singleShift(std::string_view in) {
  if (in.size() < 3) return incomplete();
  const std::size_t end = std::min(in.size(), KeyDecoder::kLongestSequence);
  std::size_t i = 2;
  while (i < end && in[i] >= '0' && in[i] <= '9') ++i;  // old xterm modifiers
  if (i == KeyDecoder::kLongestSequence) return dropped(i);
  if (i == in.size()) return incomplete();
  const char final = in[i];
  if (!isFinalByte(final)) return i == 2 ? altLetter('O') : dropped(i);
  if (std::optional<char> scanCode = finalKey(final)) return key(i + 1, extendedKey(*scanCode));
  if (final == 'M') return key(i + 1, "\r");  // keypad Enter
  if (std::size_t at = kKeypadFinals.find(final); at != std::string_view::npos) {
    return key(i + 1, std::string(1, kKeypadCharacters[at]));
  }
  return dropped(i + 1);
}

Step escapeSequence(std::string_view in) {
  if (in.size() < 2) return incomplete();
  const char second = in[1];
  if (second == '[') return controlSequence(in);
  if (second == 'O') return singleShift(in);
  if (second == kEsc) return key(1, std::string(1, kEsc));  // the first was a lone Esc
  if (isLetter(second)) return altLetter(second);
  return dropped(2);
}

// A character the PC keyboard has no key for (code page 437 lacks it) is
// typed as its ASCII spelling, as the dial-up node spells received text:
// "€" as E, U, R, "č" as c; one without a spelling is dropped.
Step spelled(std::size_t length, std::string_view character) {
  static const CharsetConversion kToAscii("ASCII//TRANSLIT", "UTF-8");
  std::string form = asciiFormOf(kToAscii, character);
  form.erase(std::remove_if(form.begin(), form.end(), [](char c) { return c < ' ' || c > '~'; }),
             form.end());
  Step step = dropped(length);
  step.typed = std::move(form);
  return step;
}

// A typed character in UTF-8: its code page 437 byte if it has one, else its
// ASCII spelling. The glyphs of the control bytes are not taken (a typed note sign must not
// become Enter), nor the house glyph of byte 127.
Step utf8Character(std::string_view in) {
  const auto lead = static_cast<std::uint8_t>(in[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return dropped(1);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return incomplete();
    const auto next = static_cast<std::uint8_t>(in[i]);
    if ((next & 0xC0u) != 0x80u) return dropped(i);
    value = (value << 6) | (next & 0x3Fu);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      value >= kShortest[length] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  if (!valid) return dropped(length);
  const std::optional<std::uint8_t> byte = cp437::fromUnicode(value);
  if (!byte) return spelled(length, in.substr(0, length));
  if (*byte < 0x80) return dropped(length);
  return key(length, std::string(1, static_cast<char>(*byte)));
}

Step plainByte(char c) {
  switch (c) {
    case 0:
      return dropped(1);  // Ctrl-Space: a lone NUL would read as an extended key
    case 8:
    case 127:
      return key(1, "\b");
    case 13:
      return key(1, "\r");
    default:
      return key(1, std::string(1, c));
  }
}

Step decodeOne(std::string_view in) {
  if (in[0] == kEsc) return escapeSequence(in);
  if (static_cast<std::uint8_t>(in[0]) >= 0x80) return utf8Character(in);
  return plainByte(in[0]);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  settle(nowMs);
  pending_.append(bytes);
  lastByteMs_ = nowMs;
  decode();
}

void KeyDecoder::decode() {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const Step step = decodeOne(std::string_view(pending_).substr(at));
    if (!step.complete) break;
    if (step.key) keys_.push_back(*step.key);
    for (char c : step.typed) keys_.emplace_back(1, c);
    at += step.length;
  }
  pending_.erase(0, at);
}

void KeyDecoder::settle(std::int64_t nowMs) {
  if (pending_.empty() || nowMs - lastByteMs_ < kLoneEscapeMs) return;
  // Nothing followed in time: an Esc alone is the Esc key, "ESC O" is
  // Alt-O, and any other unfinished sequence is dropped.
  if (pending_ == "\x1b") {
    keys_.push_back(std::string(1, kEsc));
  } else if (pending_ == "\x1bO") {
    keys_.push_back(altLetterKey('O'));
  }
  pending_.clear();
}

std::optional<std::string> KeyDecoder::next(std::int64_t nowMs) {
  settle(nowMs);
  if (keys_.empty()) return std::nullopt;
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

bool KeyDecoder::hasKey(std::int64_t nowMs) {
  settle(nowMs);
  return !keys_.empty();
}

std::int64_t KeyDecoder::timeout(std::int64_t nowMs) const {
  if (pending_.empty()) return -1;
  const std::int64_t left = lastByteMs_ + kLoneEscapeMs - nowMs;
  return left > 0 ? left : 0;
}

}  // namespace yarnwick
