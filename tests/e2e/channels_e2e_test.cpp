// Up to three channels held at once, switched with PgUp and PgDn, and the
// input line with its sliding view and history, against a real server.
#include <gtest/gtest.h>

#include <string>

#include "e2e/chat_session.h"

namespace yarnwick::e2e {
namespace {

using Channels = ChatSession;

std::string alphabetRun(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST_P(Channels, ThreeChannelsAreHeldAndSwitchedAndAFourthIsLeftAgain) {
  for (const char* channel : {"#a", "#b", "#c"}) ASSERT_TRUE(joins(channel));
  EXPECT_NE(statusLine().find("Chn: #c "), std::string::npos) << statusLine();

  // PgUp walks the slots 1, 2, 3; PgDn walks them back.
  const struct {
    const char* key;
    const char* channel;
  } walk[] = {{"PageUp", "#a"}, {"PageUp", "#b"},   {"PageUp", "#c"},
              {"PageUp", "#a"}, {"PageDown", "#c"}, {"PageDown", "#b"}};
  for (const auto& step : walk) {
    screen().pressKey(step.key);
    EXPECT_TRUE(sees(std::string("Chn: ") + step.channel + " ")) << step.key;
  }
  type("said on b");
  ASSERT_TRUE(bob().join("#b"));
  type("said on b again");
  EXPECT_TRUE(bob().waitFor("#b", "<joe> said on b again")) << bob().heard("#b");

  // A fourth channel is left at once; the three stay as they were.
  type("/join #d");
  EXPECT_TRUE(sees("*** joe has left Channel #d"));
  EXPECT_NE(statusLine().find("Chn: #b "), std::string::npos) << statusLine();
  screen().pressKey("M-l");
  ASSERT_TRUE(sees("*** Active Channels"));
  const std::vector<std::string> rows = conversation();
  std::size_t listing = 0;
  while (listing < rows.size() && rows[listing] != "*** Active Channels") ++listing;
  ASSERT_LE(listing + 3, rows.size() - 1) << screen().capture();
  EXPECT_EQ(rows[listing + 1], "1: #a");
  EXPECT_EQ(rows[listing + 2], "2: #b");
  EXPECT_EQ(rows[listing + 3], "3: #c");
  bob().command("/WHOIS joe");
  ASSERT_TRUE(bob().waitFor("", "WHOIS list")) << bob().heard("");
  EXPECT_EQ(bob().heard("").find("#d"), std::string::npos) << bob().heard("");
}

TEST_P(Channels, TheRefusalOfAFourthChannelStaysOnTheScreen) {
  // On a cleared area the conversation does not scroll, which would carry
  // the refusal up out of the notice's way.
  type("/clear");
  for (const char* channel : {"#a", "#b", "#c"}) ASSERT_TRUE(joins(channel));
  type("/join #d");
  ASSERT_TRUE(sees("*** joe has left Channel #d"));
  EXPECT_TRUE(sees("*** No more channels allowed.", 1.0));
}

TEST_P(Channels, LongLinesSlideTheViewAndComeBackFromTheHistory) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  const std::string longLine = alphabetRun(100);
  screen().typeText(longLine);
  // The view shows the last 69 characters and the cursor after them.
  EXPECT_TRUE(inputRowIs(longLine.substr(31) + "+"));
  screen().pressKey("Enter");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> " + longLine)) << bob().heard("#pc");
  EXPECT_TRUE(sees(">> " + longLine.substr(0, 77)));
  EXPECT_TRUE(inputRowIs("+"));

  type("second line");
  ASSERT_TRUE(sees(">> second line"));
  screen().pressKey("Up");
  EXPECT_TRUE(inputRowIs("second line+"));
  screen().pressKey("Up");
  EXPECT_TRUE(inputRowIs(longLine.substr(31) + "+"));
  screen().pressKey("Down");
  EXPECT_TRUE(inputRowIs("second line+"));
  screen().typeText(" again");
  screen().pressKey("Enter");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> second line again")) << bob().heard("#pc");
}

YARNWICK_ON_EACH_SERVER(Channels);

}  // namespace
}  // namespace yarnwick::e2e
