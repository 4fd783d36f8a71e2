/*
 * These tests run /exec against a scripted system that records the command text instead of
 * starting an interpreter. The command builds that text from COMSPEC and the typed line, clears
 * page 0, runs it there and waits at a prompt, then brings back page 1 with the conversation. A
 * keep-alive line goes out before the interpreter starts and another before the wait, and an
 * interpreter fault either leads back to the session or ends the program.
 */
#include "commands/shell_escape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/command_test_support.h"

namespace yarnwick::testing {
namespace {

const std::string kPrompt = "*** Press [Enter] to continue.";
const std::string kConversation = "<#pc:bob> before exec";

TEST(ShellEscape, CommandTextHandedToTheInterpreter) {
  // An empty comspec means the variable is unset, which differs from being set to an empty text.
  struct TextCase {
    std::optional<std::string> comspec;
    std::string line;
    std::string handed;
  };
  // The text handed over starts with a blank. With COMSPEC set, its value follows, and " /C " plus
  // the command if anything, even one blank, came after /exec: "/exec " gives " C:\COMMAND.COM /C
  // " but "/exec" gives no /C. Without COMSPEC the command stands alone. Outer blanks are dropped
  // and inner ones kept, so "  ls  -l  " becomes "ls  -l".
  const std::vector<TextCase> cases = {
      {std::nullopt, "/exec dir", " dir"},
      {std::nullopt, "/exec", " "},
      {std::nullopt, "/exec   ls  -l  ", " ls  -l"},
      {"C:\\COMMAND.COM", "/exec dir", " C:\\COMMAND.COM /C dir"},
      {"C:\\COMMAND.COM", "/exec", " C:\\COMMAND.COM"},
      {"C:\\COMMAND.COM", "/exec ", " C:\\COMMAND.COM /C "},
      {"/bin/bash", "/EXEC echo hi", " /bin/bash /C echo hi"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.line + " with COMSPEC " + c.comspec.value_or("unset"));
    Scenario t;
    prepareSession(t, kConversation);
    if (c.comspec) t.system.variables["COMSPEC"] = *c.comspec;
    // The prompt needs a key waiting; without one the run would end as ScriptExhausted.
    t.typeKeys("x");
    ASSERT_EQ(dispatch(t, c.line), RunEnd::Returned);
    EXPECT_EQ(t.system.commandsRun, std::vector<std::string>{c.handed});
  }
}

TEST(ShellEscape, InterpreterIsLookedUpForEveryCommand) {
  Scenario t;
  prepareSession(t, kConversation);
  t.typeKeys("xy");
  ASSERT_EQ(dispatch(t, "/exec dir"), RunEnd::Returned);
  // Set between two commands of one session: a value remembered from the first would hand over "
  // dir" twice.
  t.system.variables["COMSPEC"] = "C:\\COMMAND.COM";
  ASSERT_EQ(dispatch(t, "/exec dir"), RunEnd::Returned);
  EXPECT_EQ(t.system.commandsRun, (std::vector<std::string>{" dir", " C:\\COMMAND.COM /C dir"}));
}

TEST(ShellEscape, PromptWaitsOnItsOwnPage) {
  Scenario t;
  prepareSession(t, kConversation);
  // Leaves text on page 0 so that the blank first row below proves the page was cleared, then goes
  // back to page 1, where a command normally starts.
  t.console.selectPages(0, 0);
  t.console.print("left from before", true);
  t.console.selectPages(1, 1);
  // No key is scripted, so the run stops inside the wait and the prompt can be examined as the
  // user would see it.
  ASSERT_EQ(dispatch(t, "/exec dir"), RunEnd::ScriptExhausted);
  EXPECT_EQ(t.console.activePage(), 0);
  EXPECT_EQ(t.console.shownPage(), 0);
  t.expectRow(1, "", 0);
  t.expectRow(2, kPrompt, 0);
  EXPECT_EQ(t.console.cursorRow(0), 2);
  EXPECT_EQ(t.console.cursorColumn(0), static_cast<int>(kPrompt.size()) + 1);
  // Both keep-alive lines are out before the wait.
  t.expectSent(kPong + kPong);
}

TEST(ShellEscape, ReturnsToTheConversationAsItWas) {
  Scenario t;
  prepareSession(t, kConversation);
  t.s.nickname = "alice";  // shows only once the status line is redrawn
  t.typeKeys("h");
  ASSERT_EQ(dispatch(t, "/exec dir"), RunEnd::Returned);
  EXPECT_EQ(t.console.activePage(), 1);
  EXPECT_EQ(t.console.shownPage(), 1);
  // Page 0 is blank again, prompt included, so nothing of the command's output remains there.
  for (int row = 1; row <= 24; ++row) t.expectRow(row, "", 0);
  t.expectRow(1, kConversation);
  EXPECT_EQ(t.rowText(24).substr(0, 16), " Yarnwick: alice");
  t.expectRow(25, "+");
  EXPECT_EQ(t.console.windowTop(), 1);
  EXPECT_EQ(t.console.windowBottom(), 23);
  // The conversation fills row 1, so the next output belongs on row 2.
  EXPECT_EQ(t.console.cursorRow(), 2);
  EXPECT_EQ(t.console.cursorColumn(), 1);
  // The key pressed at the prompt is the next key the editor reads.
  EXPECT_EQ(t.console.readKey(), "h");
}

// An interpreter that will not start still leads back to the session;
// short memory ends the program.
TEST(ShellEscape, InterpreterFaults) {
  struct FaultCase {
    int fault;
    RunEnd end;
    int page;
    std::string row1;
    std::string row2;
  };
  // Errors 5 and 53 would restart the loop or print a message under the program-wide handler. Here
  // they do neither, so row 2 stays blank and the command returns. Error 7 keeps its fatal meaning
  // and leaves its message on page 0.
  const std::vector<FaultCase> cases = {
      {5, RunEnd::Returned, 1, kConversation, ""},
      {53, RunEnd::Returned, 1, kConversation, ""},
      {7, RunEnd::ProgramEnd, 0, "*** Out of memory: Aborting.", ""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    Scenario t;
    prepareSession(t, kConversation);
    t.system.commandFault = c.fault;
    t.typeKeys("x");
    EXPECT_EQ(dispatch(t, "/exec dir"), c.end);
    EXPECT_EQ(t.console.activePage(), c.page);
    t.expectRow(1, c.row1, c.page);
    t.expectRow(2, c.row2, c.page);
    if (c.end == RunEnd::Returned) {
      // The command must not leave its own error handling armed, or later faults in the session
      // would be treated as interpreter faults.
      EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
      t.expectSent(kPong + kPong);
    } else {
      // The fatal end comes between the two keep-alive lines, so the second is not sent.
      t.expectSent(kPong);
    }
  }
}

}  // namespace
}  // namespace yarnwick::testing
