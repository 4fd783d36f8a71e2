#include "node/call/text_codec.h"

#include "base/printable_ascii.h"
#include "node/gateway/server_text.h"

namespace yarnwick::node {
namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

const char* targetOf(LineCharset charset) {
  return charset == LineCharset::Ascii ? "ASCII//TRANSLIT" : "CP437//TRANSLIT";
}

// The length of the valid UTF-8 sequence at the start of the text, 0 when
// it does not begin with one.
std::size_t validSequenceAt(std::string_view text) {
  const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(text[0]));
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[i]))) return 0;
  }
  return length;
}

// The text cut into runs that are all valid UTF-8 or all not.
template <typename OnRun>
void forEachRun(std::string_view text, OnRun onRun) {
  std::size_t at = 0;
  while (at < text.size()) {
    const bool valid = validSequenceAt(text.substr(at)) > 0;
    std::size_t end = at;
    while (end < text.size()) {
      const std::size_t length = validSequenceAt(text.substr(end));
      if ((length > 0) != valid) break;
      end += valid ? length : 1;
    }
    onRun(text.substr(at, end - at), valid);
    at = end;
  }
}

}  // namespace

bool isPlainAscii(std::string_view text) {
  for (char c : text.substr(firstUnprintableAscii(text))) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

TextCodec::TextCodec(LineCharset charset)
    : charset_(charset),
      fromUtf8_(targetOf(charset), "UTF-8"),
      fromLatin1_(targetOf(charset), "ISO-8859-1"),
      fromCodePage_("UTF-8", "CP437") {}

std::string TextCodec::toLine(std::string_view utf8) const {
  if (isPlainAscii(utf8)) return std::string(utf8);
  const TransliterationLocale locale;
  std::string out;
  forEachRun(utf8, [&](std::string_view run, bool valid) {
    out += (valid ? fromUtf8_ : fromLatin1_).convert(run);
  });
  // A symbol may have become one of the code page's control bytes.
  dropControlBytes(out);
  return out;
}

std::string TextCodec::asCarried(std::string_view bytes) const {
  std::string carried(bytes);
  if (charset_ == LineCharset::Ascii) {
    for (char& c : carried) c = static_cast<char>(c & 0x7F);
  }
  return carried;
}

std::string TextCodec::fromLine(std::string_view bytes) const {
  if (charset_ == LineCharset::Ascii || isPlainAscii(bytes)) return asCarried(bytes);
  const TransliterationLocale locale;
  return fromCodePage_.convert(bytes);
}

}  // namespace yarnwick::node
