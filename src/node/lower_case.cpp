/*
 * Lower-cases a copy byte by byte; the cast matters because std::tolower is undefined for negative
 * values.
 */
#include "node/lower_case.h"

#include <cctype>

namespace yarnwick::node {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace yarnwick::node
