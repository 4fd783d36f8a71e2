#pragma once
// Text of a given length for tests of long lines.
#include <cstddef>
#include <string>

namespace yarnwick::testing {

// Words of five letters and a blank, up to the length asked for, ending in
// a letter or "!".
inline std::string words(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) text += (i % 2 == 0 ? "hello " : "world ");
  text.resize(length);
  if (text.back() == ' ') text.back() = '!';
  return text;
}

}  // namespace yarnwick::testing
