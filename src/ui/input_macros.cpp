#include "ui/input_macros.h"

#include <array>
#include <string_view>

#include "base/ascii_text.h"
#include "base/text_limits.h"

namespace yarnwick {

const std::string& messageTarget(const SessionState& s) {
  return s.privatePartner.empty() ? s.currentChannel : s.privatePartner;
}

namespace {

const std::string& serverHost(const SessionState& s) {
  return s.rc.serverHost;
}
const std::string& partner(const SessionState& s) {
  return s.privatePartner;
}
const std::string& channel(const SessionState& s) {
  return s.currentChannel;
}
const std::string& nickname(const SessionState& s) {
  return s.nickname;
}
constexpr std::string_view kShellCommand = "/exec";

struct MacroPass {
  std::string_view code;
  const std::string& (*value)(const SessionState&);
};

// The passes run in this order, so a value inserted by an earlier pass that
// holds a later pass's code is replaced by that later pass.
constexpr std::array kPasses{
    MacroPass{"$S", serverHost}, MacroPass{"$Q", partner},       MacroPass{"$+", channel},
    MacroPass{"$N", nickname},   MacroPass{"$T", messageTarget},
};

// Replaces every occurrence of the code. The search goes on from the last
// character of the inserted value, never inside it, so a value holding its
// own code is not expanded again and every replacement uses up at least one
// character of the line as typed: the pass always ends. The last character
// still counts, so a value ending in "$" forms a code with what follows, as
// does the "$" left in front of a code whose value is empty.
// A replacement that would make the line longer than the longest text is
// not made, and the codes from there on stay as typed: values that hold
// codes could otherwise make a line, and a nickname set from it, grow
// without bound.
std::string runPass(std::string line, std::string_view code, const std::string& value) {
  std::size_t from = 0;
  for (std::size_t at = line.find(code); at != std::string::npos; at = line.find(code, from)) {
    if (line.size() - code.size() + value.size() > kLongestText) break;
    line.replace(at, code.size(), value);
    const std::size_t end = at + value.size();
    from = end > 0 ? end - 1 : 0;
  }
  return line;
}

// The command word as the dispatcher reads it: up to the first blank,
// letter case aside.
bool isShellCommand(std::string_view line) {
  return lowerCase(line.substr(0, line.find(' '))) == kShellCommand;
}

// Bytes that stand for themselves wherever they are in a word, quoted or not.
bool plainInAnyQuoting(char c) {
  return lowerLetter(c) != upperLetter(c) || isDigit(c) ||
         std::string_view("_-.,:/@%+=#").find(c) != std::string_view::npos;
}

}  // namespace

std::string quotedForShell(std::string_view value) {
  std::string word = "\"\"";
  for (char c : value) {
    if (plainInAnyQuoting(c)) {
      word += c;
    } else {
      word += '\\';
      word += c;
      if (c == '$') word += "\"\"";
    }
  }
  return word;
}

std::string expandMacros(const SessionState& s, std::string line) {
  const bool quoted = isShellCommand(line);
  for (const MacroPass& pass : kPasses) {
    const std::string& value = pass.value(s);
    line = runPass(std::move(line), pass.code, quoted ? quotedForShell(value) : value);
  }
  return line;
}

}  // namespace yarnwick
