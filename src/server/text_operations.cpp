/*
 * Cuts text by positions counted from 1, converting to zero-based offsets only at the string
 * calls. A search yields 0 for no match, so its result can go straight into a cut, whose range
 * check catches the miss. Range faults go through one helper, and raiseError may throw there
 * instead of returning.
 */
#include "server/text_operations.h"

#include <algorithm>

#include "session/error_handler.h"

namespace yarnwick {
namespace {

// Raises the fault of a text operation given a value out of range.
std::string failed(SessionState& s) {
  raiseError(s, error::kIllegalFunctionCall);
  return {};
}

}  // namespace

int lengthOf(std::string_view t) {
  return static_cast<int>(t.size());
}

int positionOf(std::string_view p, std::string_view t) {
  const std::size_t found = t.find(p);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

int positionOf(SessionState& s, std::string_view p, std::string_view t, int k) {
  if (k < 1) {
    failed(s);
    return 0;
  }
  if (k > lengthOf(t)) return 0;
  const std::size_t found = t.find(p, static_cast<std::size_t>(k - 1));
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string textFrom(SessionState& s, std::string_view t, int k) {
  if (k < 1) return failed(s);
  // substr throws its own exception for a start beyond the end, so this test must come first.
  if (k > lengthOf(t)) return {};
  return std::string(t.substr(static_cast<std::size_t>(k - 1)));
}

std::string firstOf(SessionState& s, std::string_view t, int n) {
  if (n < 0) return failed(s);
  return std::string(t.substr(0, static_cast<std::size_t>(n)));
}

std::string charactersFrom(SessionState& s, std::string_view t, int k, int n) {
  if (k < 1 || n < 0) return failed(s);
  if (k > lengthOf(t)) return {};
  return std::string(t.substr(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n)));
}

std::string lessLastCharacter(SessionState& s, std::string_view t) {
  if (t.empty()) return failed(s);
  return std::string(t.substr(0, t.size() - 1));
}

std::string withWordSkipped(std::string_view t) {
  return std::string(viewWithWordSkipped(t));
}

std::string_view viewWithWordSkipped(std::string_view t) {
  const std::size_t blank = t.find(' ');
  return blank == std::string_view::npos ? t : t.substr(blank + 1);
}

std::string firstWordOf(SessionState& s, std::string_view t) {
  // Without a blank the count is 0 - 1 = -1, which firstOf rejects; a leading blank gives 0 and an
  // empty word.
  return firstOf(s, t, positionOf(" ", t) - 1);
}

std::string textAfter(SessionState& s, std::string_view t, std::string_view p) {
  return textFrom(s, t, positionOf(p, t) + lengthOf(p));
}

std::string filledToWidth(SessionState& s, std::string_view t, int w) {
  if (w < 1) return failed(s);
  const std::string blanks(static_cast<std::size_t>(w - 1), ' ');
  // For "ab" and w = 5, four blanks cut from position 2 leave three, making five characters. An
  // empty t asks for position 0, which textFrom rejects.
  return std::string(t) + textFrom(s, blanks, lengthOf(t));
}

}  // namespace yarnwick
