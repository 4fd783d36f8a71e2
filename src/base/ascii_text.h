#pragma once
// Letters a to z and A to Z, digits and blanks, whatever the locale says:
// names, command words and protocol words are matched on these alone.
#include <string>
#include <string_view>

namespace yarnwick {

char upperLetter(char c);
char lowerLetter(char c);
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

// Two nicknames or channel names are the same name when they are equal once
// a to z are turned into A to Z.
bool isSameName(std::string_view a, std::string_view b);

bool isDigit(char c);
// True for an empty text as well.
bool allDigits(std::string_view text);

// The text without the given characters at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " ");

}  // namespace yarnwick
