#include "node/call/text_codec.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <stdexcept>

#include "base/printable_ascii.h"
#include "node/gateway/server_text.h"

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

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The length of the valid UTF-8 sequence at the start of the text, 0 when
// it does not begin with one.
std::size_t validSequenceAt(std::string_view text) {
  const std::size_t length = sequenceLength(static_cast<unsigned char>(text[0]));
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

namespace {

// Transliteration follows the character-type locale; the C locale knows
// none, so the conversions run under C.UTF-8 on this thread alone.
class TransliterationLocale {
 public:
  TransliterationLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (locale_ != nullptr) previous_ = uselocale(locale_);
  }
  ~TransliterationLocale() {
    if (locale_ == nullptr) return;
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

TextCodec::TextCodec(LineCharset charset) : charset_(charset) {
  const char* target = charset == LineCharset::kAscii ? "ASCII//TRANSLIT" : "CP437//TRANSLIT";
  fromUtf8_ = openConverter(target, "UTF-8");
  fromLatin1_ = openConverter(target, "ISO-8859-1");
  fromCodePage_ = openConverter("UTF-8", "CP437");
}

TextCodec::~TextCodec() {
  iconv_close(asDescriptor(fromUtf8_));
  iconv_close(asDescriptor(fromLatin1_));
  iconv_close(asDescriptor(fromCodePage_));
}

std::string TextCodec::toLine(std::string_view utf8) const {
  if (isPlainAscii(utf8)) return std::string(utf8);
  const TransliterationLocale locale;
  std::string out;
  forEachRun(utf8, [&](std::string_view run, bool valid) {
    out += convert(valid ? fromUtf8_ : fromLatin1_, run);
  });
  // A symbol may have become one of the code page's control bytes.
  dropControlBytes(out);
  return out;
}

std::string TextCodec::asCarried(std::string_view bytes) const {
  std::string carried(bytes);
  if (charset_ == LineCharset::kAscii) {
    for (char& c : carried) c = static_cast<char>(c & 0x7F);
  }
  return carried;
}

std::string TextCodec::fromLine(std::string_view bytes) const {
  if (charset_ == LineCharset::kAscii || isPlainAscii(bytes)) return asCarried(bytes);
  const TransliterationLocale locale;
  return convert(fromCodePage_, bytes);
}

std::string TextCodec::convert(void* descriptor, std::string_view text) const {
  iconv_t d = asDescriptor(descriptor);
  iconv(d, nullptr, nullptr, nullptr, nullptr);
  std::string in(text);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  std::string out;
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t done = iconv(d, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(chunk, outPtr);
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character the target cannot even transliterate: skip it whole.
    std::size_t skip =
        descriptor == fromUtf8_ ? sequenceLength(static_cast<unsigned char>(*inPtr)) : 1;
    if (skip == 0 || skip > inLeft) skip = 1;
    inPtr += skip;
    inLeft -= skip;
    out += '?';
  }
  return out;
}

}  // namespace yarnwick::node
