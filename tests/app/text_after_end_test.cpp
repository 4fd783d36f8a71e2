// What stays on the terminal once the program has ended: the closing screen
// alone after /quit, the last of the conversation above the fatal message
// after any other end.
#include "app/text_after_end.h"

#include <gtest/gtest.h>

#include <string>

#include "session/exit_status.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// A session page holding the numbered lines, then page 0 with its text.
void endSession(Scenario& t, int lines, const std::string& lastText) {
  t.startSession();
  for (int i = 1; i <= lines; ++i) t.console.print("line " + std::to_string(i), true);
  t.console.selectPages(0, 0);
  t.console.clearWindow();
  t.console.print(lastText, true);
}

std::string numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(TextAfterEnd, QuitLeavesTheClosingScreenAlone) {
  Scenario t;
  endSession(t, 5, "IBM Yarnwick");
  EXPECT_EQ(textLeftAfterEnd(t.console, exitCode(ExitStatus::Quit)), "IBM Yarnwick\n");
}

TEST(TextAfterEnd, AnyOtherEndKeepsTheLastConversationRowsAboveTheMessage) {
  struct Case {
    std::string name;
    int lines;
    std::string conversation;
  };
  const std::vector<Case> cases = {
      {"a short conversation, whole", 3, numbered(1, 3)},
      {"a long one, its last rows", 40, numbered(40 - kConversationRowsKept + 1, 40)},
      {"nothing said yet", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    endSession(t, c.lines, "*** Connection to the server closed: Aborting.");
    const std::string gap = c.conversation.empty() ? "" : "\n";
    EXPECT_EQ(textLeftAfterEnd(t.console, exitCode(ExitStatus::ConnectionClosed)),
              c.conversation + gap + "*** Connection to the server closed: Aborting.\n");
  }
}

// An ending signal leaves the session page shown: only the conversation.
TEST(TextAfterEnd, ASignalAtTheSessionPageLeavesTheConversation) {
  Scenario t;
  t.startSession();
  t.console.print("<#pc:bob> still here", true);
  EXPECT_EQ(textLeftAfterEnd(t.console, 128 + 15), "<#pc:bob> still here\n");
}

}  // namespace
}  // namespace yarnwick::testing
