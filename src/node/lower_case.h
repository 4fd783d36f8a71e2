#pragma once
// Host names and IRC command words are matched without regard to case.
#include <string>
#include <string_view>

namespace yarnwick::node {

// The text with ASCII letters lower-cased.
std::string lowerCase(std::string_view text);

}  // namespace yarnwick::node
