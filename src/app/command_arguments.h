#pragma once
// The two command lines that ask about the program instead of running it.
#include <optional>
#include <string>
#include <vector>

namespace yarnwick {

// The usage text for "--help" and the version for "--version", each the
// whole command line; nothing for any other, which is the nickname.
std::optional<std::string> informationRequested(const std::vector<std::string>& arguments);

}  // namespace yarnwick
