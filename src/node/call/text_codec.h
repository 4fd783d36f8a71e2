#pragma once
// Today's servers send UTF-8. A caller on a seven-bit line (7E1, the
// default) keeps only the low seven bits of every byte, so it must receive
// plain ASCII; an eight-bit caller (8N1) shows code page 437. Characters
// without a counterpart are transliterated ("€" becomes "EUR", "ß" "ss") or
// become "?". Bytes that are not valid UTF-8 are taken as Latin-1, as older
// clients send them, and transliterated the same way.
#include <string>
#include <string_view>

#include "base/charset_conversion.h"

namespace yarnwick::node {

enum class LineCharset { CodePage437, Ascii };

// Plain ASCII text, which TextCodec::toLine passes unchanged.
bool isPlainAscii(std::string_view text);

class TextCodec {
 public:
  explicit TextCodec(LineCharset charset);

  LineCharset charset() const { return charset_; }
  // Server text for the caller's line, with no control byte in it.
  std::string toLine(std::string_view utf8) const;
  // The caller's bytes as the line carries them: seven bits of each on a
  // seven-bit line.
  std::string asCarried(std::string_view bytes) const;
  // The caller's bytes as UTF-8 for the server: a seven-bit line carries
  // seven bits of each byte, an eight-bit caller writes code page 437.
  std::string fromLine(std::string_view bytes) const;

 private:
  LineCharset charset_;
  CharsetConversion fromUtf8_;
  CharsetConversion fromLatin1_;
  CharsetConversion fromCodePage_;
};

}  // namespace yarnwick::node
