#include "ui/input_macros.h"

#include <array>
#include <string_view>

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

}  // namespace

std::string expandMacros(const SessionState& s, std::string line) {
  for (const MacroPass& pass : kPasses) line = runPass(std::move(line), pass.code, pass.value(s));
  return line;
}

}  // namespace yarnwick
