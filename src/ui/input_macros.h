#pragma once
// The $ macros of a typed line and where typed text is sent.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

// Where typed text goes, and the value of $T: the private partner while one
// is set, otherwise the current channel.
const std::string& messageTarget(const SessionState& s);

// Replaces $S, $Q, $+, $N and $T with the session's current values. In a
// line for /exec each value goes in quoted for the shell (quotedForShell).
std::string expandMacros(const SessionState& s, std::string line);

// The value as one word of data for the shell, whether the text around it
// is unquoted, in double quotes or in single quotes: every byte that the
// shell could read as more than itself is escaped, "$" is followed by an
// empty pair of quotes, and the word begins with one, so that no "$" in or
// next to it forms a macro code or the start of an expansion.
std::string quotedForShell(std::string_view value);

}  // namespace yarnwick
