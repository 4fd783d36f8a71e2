/*
 * Pins down the small text functions that the message handling is built from, at their edges:
 * positions count from 1, 0 means not found, and counts may run past the end of the text but not
 * below zero. A table holds one call per row, and a single test runs each call in a fresh
 * scenario. In the table, the calls that can fail take the session and then end the run in Restart
 * instead of returning a value.
 */
#include "server/text_operations.h"

#include <functional>

#include "base/ascii_text.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// Each operation is wrapped so that it takes a session and gives text, which lets one table hold
// functions with different parameters. Operations that do not need the session leave the parameter
// unnamed.
struct TextCase {
  const char* name;
  std::function<std::string(SessionState&)> operation;
  std::string expected;  // ignored when the operation fails
  bool fails;
};

// Turns positions into text for the comparison, and the result of isSameName too, as "1" for true
// and "0" for false.
std::string number(int n) {
  return std::to_string(n);
}

// Searching from k includes k itself and still reports the place in the whole text: "b" in "abcb"
// gives 2 from 2 and 4 from 3. textAfter starts at the found position plus the length of the text
// sought: " :" stands at 2 in "a :b :c", so the rest starts at 4. When nothing is found the
// position is 0, so "xyz" starts at 3 and gives "cdef". Without a blank, withWordSkipped returns
// the text unchanged, whereas firstWordOf fails.
const TextCase kTextCases[] = {
    {"position found", [](SessionState&) { return number(positionOf("b", "abcb")); }, "2", false},
    {"position absent", [](SessionState&) { return number(positionOf("x", "abc")); }, "0", false},
    {"position is case-exact", [](SessionState&) { return number(positionOf("B", "abc")); }, "0",
     false},
    {"position from k", [](SessionState& s) { return number(positionOf(s, "b", "abcb", 3)); }, "4",
     false},
    {"position from k at an occurrence",
     [](SessionState& s) { return number(positionOf(s, "b", "abcb", 2)); }, "2", false},
    {"position from beyond the end",
     [](SessionState& s) { return number(positionOf(s, "b", "abcb", 5)); }, "0", false},
    {"position from 0", [](SessionState& s) { return number(positionOf(s, "b", "ab", 0)); }, "",
     true},
    {"from k", [](SessionState& s) { return textFrom(s, "abcd", 3); }, "cd", false},
    {"from the last", [](SessionState& s) { return textFrom(s, "abcd", 4); }, "d", false},
    {"from beyond the end", [](SessionState& s) { return textFrom(s, "abcd", 9); }, "", false},
    {"from 0", [](SessionState& s) { return textFrom(s, "abcd", 0); }, "", true},
    {"first n", [](SessionState& s) { return firstOf(s, "abcd", 2); }, "ab", false},
    {"first 0", [](SessionState& s) { return firstOf(s, "abcd", 0); }, "", false},
    {"first more than all", [](SessionState& s) { return firstOf(s, "abcd", 7); }, "abcd", false},
    {"first -1", [](SessionState& s) { return firstOf(s, "abcd", -1); }, "", true},
    {"n from k", [](SessionState& s) { return charactersFrom(s, "abcdef", 2, 3); }, "bcd", false},
    {"n from k past the end", [](SessionState& s) { return charactersFrom(s, "abc", 2, 9); }, "bc",
     false},
    {"n from 0", [](SessionState& s) { return charactersFrom(s, "abc", 0, 1); }, "", true},
    {"-1 from k", [](SessionState& s) { return charactersFrom(s, "abc", 1, -1); }, "", true},
    {"less last", [](SessionState& s) { return lessLastCharacter(s, "ab\r"); }, "ab", false},
    {"less last of one", [](SessionState& s) { return lessLastCharacter(s, "a"); }, "", false},
    {"less last of empty", [](SessionState& s) { return lessLastCharacter(s, ""); }, "", true},
    {"word skipped", [](SessionState&) { return withWordSkipped("ab cd ef"); }, "cd ef", false},
    {"word skipped without blank", [](SessionState&) { return withWordSkipped("abc"); }, "abc",
     false},
    {"word skipped at a leading blank", [](SessionState&) { return withWordSkipped(" ab"); }, "ab",
     false},
    {"first word", [](SessionState& s) { return firstWordOf(s, "ab cd"); }, "ab", false},
    {"first word before a leading blank", [](SessionState& s) { return firstWordOf(s, " ab"); }, "",
     false},
    {"first word without blank", [](SessionState& s) { return firstWordOf(s, "abc"); }, "", true},
    {"after", [](SessionState& s) { return textAfter(s, "a :b :c", " :"); }, "b :c", false},
    {"after an absent text starts at its length",
     [](SessionState& s) { return textAfter(s, "abcdef", "xyz"); }, "cdef", false},
    {"filled", [](SessionState& s) { return filledToWidth(s, "ab", 5); }, "ab   ", false},
    {"filled at the width", [](SessionState& s) { return filledToWidth(s, "abcde", 5); }, "abcde",
     false},
    {"filled past the width", [](SessionState& s) { return filledToWidth(s, "abcdefg", 5); },
     "abcdefg", false},
    {"filled empty", [](SessionState& s) { return filledToWidth(s, "", 5); }, "", true},
    {"same name across letter case",
     [](SessionState&) { return number(isSameName("Bob[1]", "bOB[1]")); }, "1", false},
    {"same name leaves other bytes exact",
     [](SessionState&) { return number(isSameName("bob[", "bob{")); }, "0", false},
    {"same name of different lengths",
     [](SessionState&) { return number(isSameName("bob", "bobby")); }, "0", false},
};

TEST(TextOperations, ResultsAndFailures) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    std::string result;
    // A failing operation leaves the lambda before the assignment, so result stays empty and is
    // not compared.
    const RunEnd end = t.run([&] { result = c.operation(t.s); });
    if (c.fails) {
      // Only the way the run ends is checked here; the expected text of a failing row has no
      // meaning.
      EXPECT_EQ(end, RunEnd::Restart);
    } else {
      EXPECT_EQ(end, RunEnd::Returned);
      EXPECT_EQ(result, c.expected);
    }
  }
}

}  // namespace
}  // namespace yarnwick::testing
