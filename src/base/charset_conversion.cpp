/*
 * Converts text through an iconv descriptor opened once per object and closed with it. asciiFormOf
 * holds a locale guard around its convert call; convert sets no locale itself and runs under the
 * thread's current one.
 */
#include "base/charset_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace yarnwick {
namespace {

iconv_t asDescriptor(void* d) {
  return static_cast<iconv_t>(d);
}

}  // namespace

std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

TransliterationLocale::TransliterationLocale()
    : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
  if (locale_ != nullptr) previous_ = uselocale(locale_);
}

TransliterationLocale::~TransliterationLocale() {
  if (locale_ == nullptr) return;
  // The locale must be out of use before it is freed; overlapping guards must end in reverse
  // order.
  uselocale(previous_);
  freelocale(locale_);
}

CharsetConversion::CharsetConversion(const char* target, const char* source)
    : descriptor_(iconv_open(target, source)), sourceIsUtf8_(std::string_view(source) == "UTF-8") {
  if (descriptor_ == reinterpret_cast<void*>(-1)) {
    throw std::runtime_error("no character conversion");
  }
}

CharsetConversion::~CharsetConversion() {
  iconv_close(asDescriptor(descriptor_));
}

std::string CharsetConversion::convert(std::string_view text) const {
  iconv_t d = asDescriptor(descriptor_);
  // Back to the initial state, so nothing an earlier text left carries over.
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
    // E2BIG means a full chunk: inPtr and inLeft have moved on, so the loop resumes there.
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character the target cannot even transliterate: skip it whole.
    std::size_t skip = sourceIsUtf8_ ? utf8SequenceLength(static_cast<unsigned char>(*inPtr)) : 1;
    // The bytes E2 82 at the end ask for 3 with 2 left, so each becomes its own "?".
    if (skip == 0 || skip > inLeft) skip = 1;
    inPtr += skip;
    inLeft -= skip;
    out += '?';
  }
  return out;
}

std::string asciiFormOf(const CharsetConversion& toAscii, std::string_view character) {
  const TransliterationLocale locale;
  std::string form = toAscii.convert(character);
  return form == "?" ? "" : form;
}

}  // namespace yarnwick
