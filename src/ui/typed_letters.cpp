#include "ui/typed_letters.h"

#include <algorithm>

#include "base/charset_conversion.h"

namespace yarnwick {
namespace {

// The conversion has no form to offer when it gives a lone question mark.
constexpr std::string_view kNoForm = "?";

bool fitsTheBuffer(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte <= 125;
}

}  // namespace

std::string asciiFormOfTypedLetter(char byte) {
  if (static_cast<unsigned char>(byte) < 0x80) return "";
  // Opened on the first typed letter and kept: only the main loop's thread
  // edits lines.
  static const CharsetConversion kToAscii("ASCII//TRANSLIT", "CP437");
  const TransliterationLocale locale;
  std::string form = kToAscii.convert(std::string_view(&byte, 1));
  if (form == kNoForm) return "";
  form.erase(std::remove_if(form.begin(), form.end(), [](char c) { return !fitsTheBuffer(c); }),
             form.end());
  return form;
}

}  // namespace yarnwick
