#pragma once
// Today's servers send UTF-8; the caller's screen shows code page 437, and
// a seven-bit serial line carries plain ASCII only. Characters without a
// counterpart are transliterated ("€" becomes "EUR") or become "?". Text
// that is not valid UTF-8 is taken as Latin-1, as older clients send it.
#include <string>
#include <string_view>

namespace yarnwick::node {

enum class LineCharset { kCodePage437, kAscii };

class TextCodec {
 public:
  explicit TextCodec(LineCharset charset);
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  std::string toLine(std::string_view utf8) const;

 private:
  std::string convert(void* descriptor, std::string_view text) const;

  void* fromUtf8_;
  void* fromLatin1_;
};

}  // namespace yarnwick::node
