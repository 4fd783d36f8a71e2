#pragma once
// Code page 437, the character set of the PC text screen: every one of the
// 256 bytes has a glyph, including the control bytes 0x01 to 0x1F and 0x7F
// (smileys, card suits, arrows, the house). The terminal front end draws
// each cell through this table, so no byte of a cell ever reaches the
// terminal raw, and typed UTF-8 characters are mapped back to their byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::cp437 {

// The Unicode character that shows the byte's glyph. 0x00 shows as a blank.
char32_t toUnicode(std::uint8_t byte);

// The byte whose glyph is the character, if code page 437 has it. A blank
// gives 0x20 (never 0x00).
std::optional<std::uint8_t> fromUnicode(char32_t character);

// The UTF-8 bytes of one character (nothing for a value beyond U+10FFFF or
// a surrogate).
std::string utf8(char32_t character);

// A code page 437 text as UTF-8, glyph by glyph.
std::string toUtf8(std::string_view text);

}  // namespace yarnwick::cp437
