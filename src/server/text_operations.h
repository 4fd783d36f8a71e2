#pragma once
// The operations with which received lines are taken apart. Positions count
// from 1. An operation given a position or a length out of range raises
// error 5, which drops the line being handled; what earlier steps changed
// stays. Should the active error target carry on instead, the failing
// operation yields an empty text.
#include <string>
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

// The number of characters in t.
int lengthOf(std::string_view t);
// The first occurrence of p in t, 0 when there is none.
int positionOf(std::string_view p, std::string_view t);
// The same for occurrences that begin at k or later; 0 when k lies beyond
// the end of t. Fails when k is below 1.
int positionOf(SessionState& s, std::string_view p, std::string_view t, int k);

// t from position k to its end; empty when k lies beyond the end. Fails
// when k is below 1.
std::string textFrom(SessionState& s, std::string_view t, int k);
// The first n characters of t, all of t when n reaches its length. Fails
// when n is negative.
std::string firstOf(SessionState& s, std::string_view t, int n);
// n characters of t beginning at k, fewer when t ends first. Fails when k
// is below 1 or n is negative.
std::string charactersFrom(SessionState& s, std::string_view t, int k, int n);
// All but the last character. Fails on an empty t.
std::string lessLastCharacter(SessionState& s, std::string_view t);
// The text after the first blank; t unchanged when it holds no blank.
std::string withWordSkipped(std::string_view t);
// The same, as a view into t.
std::string_view viewWithWordSkipped(std::string_view t);
// The text before the first blank. Fails when t holds no blank.
std::string firstWordOf(SessionState& s, std::string_view t);
// The text after the first occurrence of p; when p does not occur, t from
// the position equal to the length of p.
std::string textAfter(SessionState& s, std::string_view t, std::string_view p);
// t followed by blanks up to w characters in all; a t of w characters or
// more gets none. Fails on an empty t.
std::string filledToWidth(SessionState& s, std::string_view t, int w);

}  // namespace yarnwick
