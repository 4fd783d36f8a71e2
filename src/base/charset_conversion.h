#pragma once
// Text turned from one character set into another by iconv. With a target
// such as "ASCII//TRANSLIT" a character the target lacks becomes its
// spelling there ("é" e, "ß" ss, "€" EUR) or "?" when it has none; the
// dial-up node converts received text this way, and the client the letters
// typed outside ASCII.
#include <locale.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace yarnwick {

// The length of a UTF-8 sequence from its first byte; 0 for a byte that
// cannot begin one.
std::size_t utf8SequenceLength(unsigned char lead);

// Transliteration follows the character-type locale; the C locale knows
// none, so conversions run under C.UTF-8 on this thread while one of these
// lives.
class TransliterationLocale {
 public:
  TransliterationLocale();
  ~TransliterationLocale();
  TransliterationLocale(const TransliterationLocale&) = delete;
  TransliterationLocale& operator=(const TransliterationLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

class CharsetConversion {
 public:
  // Character set names as iconv takes them; std::runtime_error when the
  // system has no such conversion.
  CharsetConversion(const char* target, const char* source);
  ~CharsetConversion();
  CharsetConversion(const CharsetConversion&) = delete;
  CharsetConversion& operator=(const CharsetConversion&) = delete;

  // The text converted; a character the conversion cannot take at all is
  // skipped whole and "?" put in its place. Not safe to share between
  // threads: each conversion keeps its own state.
  std::string convert(std::string_view text) const;

 private:
  void* descriptor_;
  bool sourceIsUtf8_;
};

// The ASCII form of one character through a conversion to
// "ASCII//TRANSLIT": its spelling ("e", "ss", "EUR"), or "" when the
// conversion has none to offer and gives a lone "?".
std::string asciiFormOf(const CharsetConversion& toAscii, std::string_view character);

}  // namespace yarnwick
