// What a row of the conversation shows when a newer line is printed over
// an older one, what typed letters become and where the session log goes, with the real client in
// tmux and ii as the other user. Screen rows are the client's own doing, so
// one server is enough.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/chat_session.h"

namespace yarnwick::e2e {
namespace {

using ScreenRows = ChatSession;

// No row of the conversation holds the text.
::testing::AssertionResult noRowHolds(const std::vector<std::string>& rows,
                                      const std::string& text) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(text) != std::string::npos) {
      return ::testing::AssertionFailure()
             << "row " << i + 1 << " still holds \"" << text << "\": " << rows[i];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_P(ScreenRows, ALinePrintedOverALongerOneLeavesNothingOfIt) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  ASSERT_TRUE(typeAndSee("/abcdefghijk", "*** Invalid Command: /abcdefghijk"));
  // The report stays on its row, so the next one and then bob's line are
  // printed over it.
  type("/xy");
  ASSERT_TRUE(sees("*** Invalid Command: /xy "));
  EXPECT_EQ(rowStartingWith("*** Invalid Command:"), "*** Invalid Command: /xy");
  bob().say("#pc", "hi");
  ASSERT_TRUE(sees("<#pc:bob> hi"));
  EXPECT_EQ(rowStartingWith("<#pc:bob>"), "<#pc:bob> hi");
  EXPECT_TRUE(noRowHolds(conversation(), "cdefghijk")) << screen().capture();
  EXPECT_TRUE(noRowHolds(conversation(), "Invalid")) << screen().capture();

  // The channel list of Alt-L starts on the row of a longer report.
  ASSERT_TRUE(
      typeAndSee("/a-command-nobody-knows", "*** Invalid Command: /a-command-nobody-knows"));
  screen().pressKey("M-l");
  ASSERT_TRUE(sees("*** Active Channels"));
  EXPECT_EQ(rowStartingWith("*** Active Channels"), "*** Active Channels");
  EXPECT_EQ(rowStartingWith("1: "), "1: #pc");
  EXPECT_TRUE(noRowHolds(conversation(), "nobody-knows")) << screen().capture();
}

// Typed in a UTF-8 terminal, letters outside ASCII reach the other user in
// their ASCII form, a character the PC keyboard lacks (the euro sign)
// too; a character with none (a shade) is dropped.
TEST_P(ScreenRows, TypedAccentedLettersReachTheOtherUserTransliterated) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  screen().typeText("caf\u00e9 Gr\u00fc\u00dfe na\u00efve \u00c6sop\u2591! 5\u20ac");
  ASSERT_TRUE(inputRowIs("cafe Grusse naive AEsop! 5EUR+"));
  screen().pressKey("Enter");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> cafe Grusse naive AEsop! 5EUR")) << bob().heard("#pc");
  EXPECT_TRUE(sees(">> cafe Grusse naive AEsop! 5EUR"));
}

// IRC.LOG in the session directory is a link to a file of the user's: /log
// refuses it and bob's line is written nowhere.
TEST_P(ScreenRows, TheSessionLogIsNeverWrittenThroughALink) {
  const std::string target = client().directory.file("notes.txt");
  writeTextFile(target, "my own notes\n");
  std::filesystem::create_symlink(target, client().directory.file("IRC.LOG"));
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(typeAndSee("/log", "*** Error: #70"));
  bob().say("#pc", "this goes nowhere but the screen");
  ASSERT_TRUE(sees("<#pc:bob> this goes nowhere but the screen"));
  // Recording off in the flag field: away off, insert on, a dot for recording.
  EXPECT_NE(statusLine().find("\u2219I\u2219 \u2502"), std::string::npos) << statusLine();
  EXPECT_EQ(readTextFile(target), "my own notes\n");
  EXPECT_TRUE(std::filesystem::is_symlink(client().directory.file("IRC.LOG")));
}

INSTANTIATE_TEST_SUITE_P(Ngircd, ScreenRows, ::testing::Values(ServerKind::Ngircd),
                         serverParameterName);

}  // namespace
}  // namespace yarnwick::e2e
