#pragma once
// Today's clients colour and style their text with in-band control codes
// (bold, colour numbers, reverse, italics, underline, reset). The caller's
// screen shows them as stray symbols, so they are removed.
#include <string>
#include <string_view>

namespace yarnwick::node {

std::string stripMircFormatting(std::string_view text);
// True when the text holds a code stripMircFormatting removes.
bool hasMircFormatting(std::string_view text);

}  // namespace yarnwick::node
