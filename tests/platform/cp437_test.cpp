/*
 * Checks code page 437 in both directions against written-out glyphs, then with loops over the
 * bytes. Byte 0 stands apart: it shows as a blank, as 0x20 does, so the loops that ask for
 * distinct glyphs and a way back start at 1. The last test covers the UTF-8 encoder by itself, for
 * results of one to four bytes.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace yarnwick::cp437 {
namespace {

std::string bytesFrom(int first, int last) {
  std::string text;
  // An int counter can pass 0xFF and end the loop, which an 8-bit one could not.
  for (int b = first; b <= last; ++b) text += static_cast<char>(b);
  return text;
}

TEST(CodePage437, ControlBytesShowTheirGlyphs) {
  EXPECT_EQ(toUtf8(bytesFrom(0x01, 0x1F)), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(toUtf8(std::string(1, '\0')), " ");
  EXPECT_EQ(toUtf8("\x7F"), "⌂");
}

TEST(CodePage437, PrintableAsciiIsItself) {
  const std::string ascii = bytesFrom(0x20, 0x7E);
  EXPECT_EQ(toUtf8(ascii), ascii);
}

TEST(CodePage437, UpperHalfShowsTheDosGlyphs) {
  EXPECT_EQ(toUtf8(bytesFrom(0x80, 0xBF)),
            "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
  EXPECT_EQ(toUtf8(bytesFrom(0xC0, 0xFF)),
            "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
}

TEST(CodePage437, GlyphsUsedOnTheStatusLine) {
  EXPECT_EQ(toUnicode(0xB3), U'│');
  EXPECT_EQ(toUnicode(0xF9), U'∙');
  EXPECT_EQ(toUnicode(0xDF), U'▀');
  EXPECT_EQ(toUnicode(0xFE), U'■');
}

TEST(CodePage437, EveryByteButTheNulHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) seen.insert(toUnicode(static_cast<std::uint8_t>(b)));
  EXPECT_EQ(seen.size(), 255u);
}

TEST(CodePage437, ReverseMapFindsEveryByteAgain) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(fromUnicode(toUnicode(byte)), byte) << "byte " << b;
  }
  // NUL and space share this character, and the reverse map settles on the space.
  EXPECT_EQ(fromUnicode(U' '), 0x20);
}

TEST(CodePage437, ReverseMapRejectsCharactersOutsideTheCodePage) {
  for (char32_t c : {U'€', U'Ł', U'ж', U'中', U'\u0080', U'\u00A4', U'😀'}) {
    EXPECT_FALSE(fromUnicode(c).has_value()) << static_cast<std::uint32_t>(c);
  }
}

TEST(CodePage437, Utf8EncodingAtEveryLengthBoundary) {
  struct Case {
    char32_t character;
    std::string bytes;
  };
  // The characters sit where the encoded length changes: U+07FF takes two bytes, U+0800 three. A
  // surrogate and a value above U+10FFFF give an empty string.
  const Case cases[] = {
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
      {static_cast<char32_t>(0xD800), ""},
      {static_cast<char32_t>(0x110000), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(c.character), c.bytes) << static_cast<std::uint32_t>(c.character);
  }
}

}  // namespace
}  // namespace yarnwick::cp437
