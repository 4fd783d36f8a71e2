#include "ui/typed_letters.h"

#include <algorithm>

#include "base/charset_conversion.h"

namespace yarnwick {
namespace {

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
  std::string form = asciiFormOf(kToAscii, std::string_view(&byte, 1));
  form.erase(std::remove_if(form.begin(), form.end(), [](char c) { return !fitsTheBuffer(c); }),
             form.end());
  return form;
}

}  // namespace yarnwick
