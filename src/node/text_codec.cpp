/*
 * Converts text for the caller's line with iconv, through one converter for UTF-8 input and one
 * for Latin-1, both with the same target. toLine returns plain ASCII untouched, otherwise picks
 * the converter by checking the bytes and runs it under a temporary locale. The descriptors keep
 * state between calls, so one TextCodec must not convert on two threads at once, although toLine
 * is const.
 */
#include "node/text_codec.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <stdexcept>

namespace yarnwick::node {
namespace {

iconv_t asDescriptor(void* d) {
  return static_cast<iconv_t>(d);
}

void* openConverter(const char* to, const char* from) {
  iconv_t d = iconv_open(to, from);
  if (d == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no character conversion");
  return d;
}

bool isPlainAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Returns 0 for a byte that cannot start a sequence: a continuation byte, or 0xF8 and above.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Checks lead bytes and continuations. In "caf" followed by 0xE9, the last byte announces three
// bytes but one is left, so the text counts as Latin-1.
bool isValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if (!isContinuation(static_cast<unsigned char>(text[at + i]))) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

namespace {

// Transliteration follows the character-type locale; the C locale knows
// none, so the conversions run under C.UTF-8 on this thread alone.
class TransliterationLocale {
 public:
  TransliterationLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    // Without the locale the thread keeps its own, and the destructor has nothing to undo.
    if (locale_ != nullptr) previous_ = uselocale(locale_);
  }
  ~TransliterationLocale() {
    if (locale_ == nullptr) return;
    // The thread must leave the locale before it is freed.
    uselocale(previous_);
    freelocale(locale_);
  }
  TransliterationLocale(const TransliterationLocale&) = delete;
  TransliterationLocale& operator=(const TransliterationLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

}  // namespace

TextCodec::TextCodec(LineCharset charset) {
  const char* target = charset == LineCharset::kAscii ? "ASCII//TRANSLIT" : "CP437//TRANSLIT";
  fromUtf8_ = openConverter(target, "UTF-8");
  fromLatin1_ = openConverter(target, "ISO-8859-1");
}

TextCodec::~TextCodec() {
  iconv_close(asDescriptor(fromUtf8_));
  iconv_close(asDescriptor(fromLatin1_));
}

std::string TextCodec::toLine(std::string_view utf8) const {
  if (isPlainAscii(utf8)) return std::string(utf8);
  const TransliterationLocale locale;
  return convert(isValidUtf8(utf8) ? fromUtf8_ : fromLatin1_, utf8);
}

std::string TextCodec::convert(void* descriptor, std::string_view text) const {
  iconv_t d = asDescriptor(descriptor);
  // Puts the descriptor back into its initial state, whatever the previous text left behind.
  iconv(d, nullptr, nullptr, nullptr, nullptr);
  std::string in(text);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  std::string out(in.size() * 4 + 16, '\0');
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    // On failure iconv leaves inPtr at the character it stopped on, with those before it already
    // written, so the loop replaces that one and goes on from there.
    if (iconv(d, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen: four output bytes per input byte
    // A character the target cannot even transliterate: skip it whole.
    std::size_t skip =
        descriptor == fromUtf8_ ? sequenceLength(static_cast<unsigned char>(*inPtr)) : 1;
    // An impossible lead byte or a sequence running past the end costs one byte, so the loop
    // advances and inLeft cannot wrap below zero.
    if (skip == 0 || skip > inLeft) skip = 1;
    inPtr += skip;
    inLeft -= skip;
    if (outLeft > 0) {
      *outPtr++ = '?';
      --outLeft;
    }
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace yarnwick::node
