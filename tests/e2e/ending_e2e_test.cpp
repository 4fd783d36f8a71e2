// How a session ends in a real terminal: by /quit with its closing screen,
// and by the server going away, each leaving its last text in the shell.
#include <gtest/gtest.h>

#include "e2e/chat_session.h"

namespace yarnwick::e2e {
namespace {

using Ending = ChatSession;

TEST_P(Ending, QuitShowsTheClosingScreenAndSignsOff) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  type("/quit");
  // The closing screen stays in the shell once the program has ended.
  ASSERT_TRUE(screen().waitForProgramEnd()) << screen().capture();
  EXPECT_EQ(screen().row(1), "IBM Yarnwick \u25A0\u25A0 Tolva 910621") << screen().capture();
  EXPECT_NE(screen().row(2).find("Type /help for commands."), std::string::npos)
      << screen().capture();
  EXPECT_EQ(screen().capture().find("<#pc:"), std::string::npos) << screen().capture();
  EXPECT_EQ(screen().capture().find("Chn:"), std::string::npos) << screen().capture();
  EXPECT_TRUE(bob().waitFor("", "has quit")) << bob().heard("") << bob().heard("#pc");
  EXPECT_TRUE(screen().waitForExit());
  EXPECT_EQ(screen().exitStatus(), 0);
}

TEST_P(Ending, TheServerGoingAwayEndsTheSessionWithItsMessage) {
  ASSERT_TRUE(joins("#pc"));
  server().stop();
  ASSERT_TRUE(screen().waitForProgramEnd()) << screen().capture();
  // The last of the conversation stays above the message, so whatever the
  // server said last can be read; the status line does not.
  const std::string after = screen().capture();
  const std::size_t joined = after.find("*** joe has joined Channel #pc");
  const std::size_t message = after.find("*** Connection to the server closed: Aborting.");
  ASSERT_NE(message, std::string::npos) << after;
  EXPECT_LT(joined, message) << after;
  EXPECT_EQ(after.find("Chn:"), std::string::npos) << after;
  EXPECT_TRUE(screen().waitForExit());
  EXPECT_EQ(screen().exitStatus(), 7);  // the connection closed
}

YARNWICK_ON_EACH_SERVER(Ending);

}  // namespace
}  // namespace yarnwick::e2e
