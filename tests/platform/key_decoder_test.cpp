#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace yarnwick {
namespace {

using Keys = std::vector<std::string>;

// Takes an int so that sums such as f1 + 3 can be passed without a cast at each use.
std::string ext(int scanCode) {
  return extendedKey(static_cast<char>(scanCode));
}

// Every key the decoder gives out once the bytes have arrived together and
// enough time has passed to settle anything unfinished.
Keys decodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  // Fed at 1000 and asked at 2000: the second in between is longer than the Escape delay, so a
  // lone Escape or an unfinished sequence is settled by then.
  decoder.feed(bytes, 1000);
  Keys keys;
  // The bound ends the loop if the decoder keeps giving keys; the tables expect far fewer than 64.
  for (int i = 0; i < 64; ++i) {
    std::optional<std::string> key = decoder.next(2000);
    if (!key) break;
    keys.push_back(*key);
  }
  return keys;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x21 && b < 0x7F) {
      out += c;
    } else {
      // Appended: GCC 12 takes a literal + a temporary string for an overlapping
      // copy once optimised (a false -Wrestrict).
      out.append("<").append(std::to_string(b)).append(">");
    }
  }
  return out;
}

// An empty key list means that the bytes must give nothing at all.
struct Case {
  std::string bytes;
  Keys keys;
};

// The same bytes arriving one per millisecond, as a slow link may deliver
// them, with the keys taken after each.
Keys decodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  Keys keys;
  std::int64_t now = 1000;
  for (char byte : bytes) {
    decoder.feed(std::string(1, byte), ++now);
    // Taking keys after each byte checks that an unfinished sequence stays back. If next gave out
    // the Escape of "\x1b[A" before the A had come, the result would hold extra keys.
    for (int i = 0; i < 8; ++i) {
      std::optional<std::string> key = decoder.next(now);
      if (!key) break;
      keys.push_back(*key);
    }
  }
  for (int i = 0; i < 64; ++i) {
    // A second after the last byte, whatever is still pending has run out of time and is given out
    // or dropped.
    std::optional<std::string> key = decoder.next(now + 1000);
    if (!key) break;
    keys.push_back(*key);
  }
  return keys;
}

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes), c.keys) << "bytes " << printable(c.bytes);
    // The two ways must agree, as the decoder cannot choose how the system splits bytes over its
    // reads.
    EXPECT_EQ(decodeByteByByte(c.bytes), c.keys) << "bytes one by one " << printable(c.bytes);
  }
}

TEST(KeyDecoder, CursorKeysInNormalAndApplicationMode) {
  expectCases({
      {"\x1b[A", {ext(scan::kUp)}},
      {"\x1b[B", {ext(scan::kDown)}},
      {"\x1b[C", {ext(scan::kRight)}},
      {"\x1b[D", {ext(scan::kLeft)}},
      {"\x1bOA", {ext(scan::kUp)}},
      {"\x1bOB", {ext(scan::kDown)}},
      {"\x1bOC", {ext(scan::kRight)}},
      {"\x1bOD", {ext(scan::kLeft)}},
  });
}

TEST(KeyDecoder, HomeEndInsDelPageKeysOfEveryTerminal) {
  expectCases({
      {"\x1b[1~", {ext(scan::kHome)}},
      {"\x1b[7~", {ext(scan::kHome)}},
      {"\x1b[H", {ext(scan::kHome)}},
      {"\x1bOH", {ext(scan::kHome)}},
      {"\x1b[4~", {ext(scan::kEnd)}},
      {"\x1b[8~", {ext(scan::kEnd)}},
      {"\x1b[F", {ext(scan::kEnd)}},
      {"\x1bOF", {ext(scan::kEnd)}},
      {"\x1b[2~", {ext(scan::kIns)}},
      {"\x1b[3~", {ext(scan::kDel)}},
      {"\x1b[5~", {ext(scan::kPgUp)}},
      {"\x1b[6~", {ext(scan::kPgDn)}},
  });
}

TEST(KeyDecoder, FunctionKeysOneToTenInAllTheirForms) {
  const int f1 = scan::kF1;
  // The numbers before the tilde leave out 16. Up to 15 the offset from F1 is the number less 11,
  // so 15 gives 4; from 17 on it is the number less 12, so 17 gives 5 and 21 gives 9.
  expectCases({
      {"\x1bOP", {ext(f1)}},       {"\x1bOQ", {ext(f1 + 1)}},   {"\x1bOR", {ext(f1 + 2)}},
      {"\x1bOS", {ext(f1 + 3)}},   {"\x1b[11~", {ext(f1)}},     {"\x1b[12~", {ext(f1 + 1)}},
      {"\x1b[13~", {ext(f1 + 2)}}, {"\x1b[14~", {ext(f1 + 3)}}, {"\x1b[[A", {ext(f1)}},
      {"\x1b[[B", {ext(f1 + 1)}},  {"\x1b[[C", {ext(f1 + 2)}},  {"\x1b[[D", {ext(f1 + 3)}},
      {"\x1b[[E", {ext(f1 + 4)}},  {"\x1b[15~", {ext(f1 + 4)}}, {"\x1b[17~", {ext(f1 + 5)}},
      {"\x1b[18~", {ext(f1 + 6)}}, {"\x1b[19~", {ext(f1 + 7)}}, {"\x1b[20~", {ext(f1 + 8)}},
      {"\x1b[21~", {ext(f1 + 9)}},
  });
}

TEST(KeyDecoder, ModifiersInParametersLeaveTheKey) {
  // The parameter after the semicolon tells the modifier and is passed over. In 1;5A the final
  // letter picks the key, in 15;5~ the first number does. The last case carries its modifier
  // without a semicolon.
  expectCases({
      {"\x1b[1;5A", {ext(scan::kUp)}},
      {"\x1b[1;2D", {ext(scan::kLeft)}},
      {"\x1b[1;3H", {ext(scan::kHome)}},
      {"\x1b[5;5~", {ext(scan::kPgUp)}},
      {"\x1b[3;2~", {ext(scan::kDel)}},
      {"\x1b[1;2P", {ext(scan::kF1)}},
      {"\x1b[15;5~", {ext(scan::kF1 + 4)}},
      {"\x1bO5A", {ext(scan::kUp)}},
  });
}

TEST(KeyDecoder, AltWithEveryLetterGivesItsPcScanCode) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // The codes run along the three letter rows of the keyboard: Q to P are 16 to 25, A to L 30 to
  // 38, Z to M 44 to 50. O is the ninth letter of its row, so its code is 16 + 8 = 24.
  const int codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char upper = letters[i];
    const char lower = static_cast<char>(upper - 'A' + 'a');
    EXPECT_EQ(decodeAll(std::string("\x1b") + lower), Keys{ext(codes[i])}) << "Alt-" << lower;
    // Alt with Shift gives the same key, except O, which begins a sequence
    // and only means Alt-O when nothing follows.
    if (upper != 'O') {
      EXPECT_EQ(decodeAll(std::string("\x1b") + upper), Keys{ext(codes[i])}) << "Alt-" << upper;
    }
  }
  EXPECT_EQ(decodeAll("\x1bO"), Keys{ext(24)});
}

TEST(KeyDecoder, PlainBytesAndControlKeys) {
  // The case with a zero byte passes its length, since the literal alone would end at the zero.
  // That byte gives no key, while its neighbours do.
  expectCases({
      {"hello", {"h", "e", "l", "l", "o"}},
      {"~ }", {"~", " ", "}"}},
      {"\x7f", {"\b"}},
      {"\x08", {"\b"}},
      {"\r", {"\r"}},
      {"\n", {"\n"}},  // Ctrl-J is a key of its own, not Enter
      {"\t", {"\t"}},
      {"\x07\x0e\x03", {"\x07", "\x0e", "\x03"}},
      {std::string("a\0b", 3), {"a", "b"}},
  });
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePageByteOrTheirAsciiSpelling) {
  expectCases({
      {"é", {"\x82"}},
      {"ü€ö", {"\x81", "E", "U", "R", "\x94"}},  // the euro sign has no byte: it is spelled
      {"čł™", {"c", "l", "(", "T", "M", ")"}},   // so are others the code page lacks
      {"½░█", {"\xAB", "\xB0", "\xDB"}},
      {"中", {}},
      {"😀x", {"x"}},
      {"♪", {}},             // the glyph of byte 13 is not Enter
      {"☺⌂", {}},            // nor do the other control glyphs type anything
      {"\xc3", {}},          // cut short
      {"\xc3x", {"x"}},      // broken by a plain byte, which counts
      {"\xff\xfex", {"x"}},  // bytes that never start a character
      {"\xc0\xa9", {}},      // an overlong form of a plain character
      {"\xed\xa0\x80", {}},  // a surrogate
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // The letter after a sequence shows where the dropping stops: too early and part of the sequence
  // would be typed, too late and the letter would be lost. The literal of Alt with a digit is
  // split because a hex escape would take in the 1.
  expectCases({
      {"\x1b[23~x", {"x"}},       // F11
      {"\x1b[200~", {}},          // paste bracket
      {"\x1b[Zx", {"x"}},         // Shift-Tab
      {"\x1b[<0;10;5Mx", {"x"}},  // a mouse report
      {"\x1b[?1;2c", {}},         // a terminal's answer
      {"\x1b[[Zq", {"q"}},
      {"\x1bOZq", {"q"}},
      {"\x1b"
       "1x",
       {"x"}},                     // Alt with a digit
      {"\x1b[1\rx", {"\r", "x"}},  // a sequence cut short by Enter
      {"\x1b[", {}},
      {"\x1b[1;5", {}},
  });
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  // An Escape followed by another Escape is a key of its own, and the second one is still free to
  // begin a sequence, as in Escape followed by cursor up.
  expectCases({
      {"a\x1b[Ab\x1bOPc", {"a", ext(scan::kUp), "b", ext(scan::kF1), "c"}},
      {"\x1b\x1b", {"\x1b", "\x1b"}},
      {"\x1b\x1b[A", {"\x1b", ext(scan::kUp)}},
      {"x\x1b", {"x", "\x1b"}},
  });
}

TEST(KeyDecoder, RunawaySequenceIsCutOffAtItsLimit) {
  // The limit counts the two opening bytes. With digits - 1 ones the tilde is the last byte
  // allowed and the whole is dropped. With one more digit the limit is reached before the tilde,
  // which then counts as a plain key.
  const std::size_t digits = KeyDecoder::kLongestSequence - 2;
  EXPECT_EQ(decodeAll("\x1b[" + std::string(digits - 1, '1') + "~z"), Keys{"z"});
  EXPECT_EQ(decodeAll("\x1b[" + std::string(digits, '1') + "~z"), (Keys{"~", "z"}));
}

TEST(KeyDecoder, LoneEscapeWaitsForItsDelay) {
  KeyDecoder decoder;
  decoder.feed("\x1b", 100);
  // timeout gives the milliseconds until a pending Escape is settled: the full delay on arrival,
  // 10 less after 10 ms, 0 once the time is up and -1 when no delay is running.
  EXPECT_EQ(decoder.timeout(100), KeyDecoder::kLoneEscapeMs);
  EXPECT_EQ(decoder.timeout(110), KeyDecoder::kLoneEscapeMs - 10);
  // The limit itself counts as elapsed: one millisecond before it there is no key, exactly at it
  // there is one.
  EXPECT_FALSE(decoder.hasKey(100 + KeyDecoder::kLoneEscapeMs - 1));
  EXPECT_EQ(decoder.next(100 + KeyDecoder::kLoneEscapeMs - 1), std::nullopt);
  EXPECT_EQ(decoder.timeout(200), 0);
  EXPECT_TRUE(decoder.hasKey(100 + KeyDecoder::kLoneEscapeMs));
  EXPECT_EQ(decoder.next(100 + KeyDecoder::kLoneEscapeMs), "\x1b");
  EXPECT_EQ(decoder.next(1000), std::nullopt);
  EXPECT_EQ(decoder.timeout(1000), -1);
}

TEST(KeyDecoder, LetterSoonAfterEscapeIsAltLetterButLateIsTwoKeys) {
  KeyDecoder soon;
  soon.feed("\x1b", 0);
  soon.feed("q", 10);
  EXPECT_EQ(soon.next(10), ext(scan::kAltQ));
  EXPECT_EQ(soon.next(1000), std::nullopt);

  KeyDecoder late;
  late.feed("\x1b", 0);
  // No key is asked for between the two feeds, so the decoder has to tell the late q from Alt-Q by
  // the arrival times alone.
  late.feed("q", KeyDecoder::kLoneEscapeMs + 5);
  EXPECT_EQ(late.next(100), "\x1b");
  EXPECT_EQ(late.next(100), "q");
}

TEST(KeyDecoder, SequenceSplitOverReadsIsJoined) {
  KeyDecoder decoder;
  decoder.feed("\x1b[", 0);
  EXPECT_FALSE(decoder.hasKey(5));
  // A caller that sleeps for timeout must be told to come back, or a sequence that is never
  // finished would stay pending.
  EXPECT_GT(decoder.timeout(5), 0);
  decoder.feed("1", 10);
  decoder.feed("~", 20);
  EXPECT_EQ(decoder.next(20), ext(scan::kHome));
  EXPECT_EQ(decoder.timeout(20), -1);

  // The same joining holds for a character: 0xC3 waits for 0xA9, and the pair gives one key.
  decoder.feed("\xc3", 30);
  decoder.feed("\xa9", 40);
  EXPECT_EQ(decoder.next(40), "\x82");
}

TEST(KeyDecoder, KeyStaysUntilTaken) {
  KeyDecoder decoder;
  decoder.feed("a", 0);
  EXPECT_TRUE(decoder.hasKey(0));
  EXPECT_TRUE(decoder.hasKey(50));
  // A finished key runs no delay, so -1 does not mean that nothing is there; hasKey answers that,
  // and asking it does not use the key up.
  EXPECT_EQ(decoder.timeout(50), -1);
  EXPECT_EQ(decoder.next(50), "a");
  EXPECT_FALSE(decoder.hasKey(50));
}

}  // namespace
}  // namespace yarnwick
