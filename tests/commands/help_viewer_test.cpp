/*
 * Runs the help viewer on a session and checks the help page, the session page, the pongs sent and
 * the keys left over. Some tests call showHelp directly; others go through the dispatcher, which
 * adds the splitting of the argument and the saved row. Each scenario begins with prepareSession,
 * whose one line of conversation, with the cursor below it, shows later whether the viewer came
 * back properly. Where a test types too few keys, the run ends as ScriptExhausted and the page can
 * be examined while the viewer is still waiting.
 */
#include "commands/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_test_support.h"

namespace yarnwick::testing {
namespace {

const std::string kConversation = "<#pc:bob> before help";
const std::string kMore = "--More--";
const std::string kEnd = "*** Press [Enter] to continue.";

// Both ends are included; a last below first gives no lines, which is how topicFile(0) makes an
// empty file.
std::vector<std::string> numbered(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back("line " + std::to_string(n));
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string topicFile(int lineCount) {
  std::string text;
  for (const std::string& line : numbered(1, lineCount)) text += line + "\r\n";
  return text;
}

// Rows 1 to 24 of the help page, trailing empty rows dropped.
std::vector<std::string> helpPage(const Scenario& t) {
  std::vector<std::string> rows;
  // Page 0 is the help page. Empty rows above the last text are kept, as the blank row before the
  // end message is part of what is checked.
  for (int row = 1; row <= 24; ++row) rows.push_back(t.rowText(row, 0));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Expects the state that prepareSession left: cursor below the conversation, scrolling window in
// force. The error target and file number must be back too, or the viewer's own would outlast it.
void expectBackOnSessionPage(const Scenario& t) {
  EXPECT_EQ(t.console.activePage(), 1);
  EXPECT_EQ(t.console.shownPage(), 1);
  EXPECT_EQ(t.console.windowTop(), 1);
  EXPECT_EQ(t.console.windowBottom(), 23);
  EXPECT_EQ(t.console.cursorRow(), 2);
  EXPECT_EQ(t.console.cursorColumn(), 1);
  t.expectRow(1, kConversation);
  EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
  EXPECT_EQ(t.s.helpFile, 0);
}

struct PagerCase {
  int fileLines;
  std::vector<std::string> keys;  // pressed one after the other
  RunEnd end;                     // ScriptExhausted: still waiting for a key
  std::vector<std::string> helpRows;
  int pongs;
  std::string keyLeft;  // the key still waiting for the editor
};

// The second byte equals the letter that leaves the viewer. The row using this key expects paging
// to go on, so the key must be read as a whole.
const std::string kPgDn = extendedKey(scan::kPgDn);  // NUL and 'Q'

const std::vector<PagerCase> kPagerCases = {
    {0, {}, RunEnd::ScriptExhausted, {"", kEnd}, 1, ""},
    {0, {"k"}, RunEnd::Returned, {"", kEnd}, 2, "k"},
    {23, {}, RunEnd::ScriptExhausted, numbered(3, 23) + std::vector{std::string(), kEnd}, 1, ""},
    {24, {}, RunEnd::ScriptExhausted, numbered(1, 23) + std::vector{kMore}, 1, ""},
    {24, {"x"}, RunEnd::ScriptExhausted, numbered(4, 24) + std::vector{std::string(), kEnd}, 1, ""},
    {24,
     {kPgDn},
     RunEnd::ScriptExhausted,
     numbered(4, 24) + std::vector{std::string(), kEnd},
     1,
     ""},
    {24, {"x", "a"}, RunEnd::Returned, numbered(4, 24) + std::vector{std::string(), kEnd}, 2, "a"},
    {47, {}, RunEnd::ScriptExhausted, numbered(1, 23) + std::vector{kMore}, 1, ""},
    {47, {"x"}, RunEnd::ScriptExhausted, numbered(24, 46) + std::vector{kMore}, 1, ""},
    {47,
     {"x", "y", "Q"},
     RunEnd::Returned,
     numbered(27, 47) + std::vector{std::string(), kEnd},
     2,
     "Q"},
    {47, {"q"}, RunEnd::Returned, numbered(1, 23), 1, ""},
    {47, {"x", "Q"}, RunEnd::Returned, numbered(24, 46), 1, ""},
};

TEST(HelpViewer, PagesTwentyThreeLinesAtATime) {
  for (const PagerCase& c : kPagerCases) {
    SCOPED_TRACE(std::to_string(c.fileLines) + " lines, " + std::to_string(c.keys.size()) +
                 " keys");
    Scenario t;
    prepareSession(t, kConversation);
    t.writeFile("help/long.hlp", topicFile(c.fileLines));
    // The keys are queued before the viewer starts; when it wants one more than there are, the run
    // ends as ScriptExhausted.
    for (const std::string& key : c.keys) t.keyboard.press(key);

    EXPECT_EQ(t.run([&] { showHelp(t.s, "long"); }), c.end);
    EXPECT_EQ(helpPage(t), c.helpRows);
    EXPECT_EQ(t.sentSoFar(), [&] {
      std::string pongs;
      for (int i = 0; i < c.pongs; ++i) pongs += kPong;
      return pongs;
    }());
    if (c.end == RunEnd::Returned) {
      expectBackOnSessionPage(t);
      EXPECT_EQ(t.keyboard.pollKey().value_or(""), c.keyLeft);
    } else {
      EXPECT_EQ(t.console.activePage(), 0);
      EXPECT_EQ(t.console.shownPage(), 0);
    }
  }
}

TEST(HelpViewer, PromptIsReverseVideoAndErasedBeforeTheNextLine) {
  Scenario t;
  prepareSession(t, kConversation);
  t.writeFile("help/long.hlp", topicFile(47));
  ASSERT_EQ(t.run([&] { showHelp(t.s, "long"); }), RunEnd::ScriptExhausted);
  // The eight columns of "--More--". Attribute 0x70 is black on light grey, 0x07 the reverse;
  // column 9 shows that the colours end with the prompt.
  for (int column = 1; column <= 8; ++column) {
    EXPECT_EQ(t.console.cell(0, 24, column).attribute, 0x70) << column;
  }
  EXPECT_EQ(t.console.cell(0, 24, 9).attribute, 0x07);
  EXPECT_EQ(t.console.cursorRow(0), 24);
  EXPECT_EQ(t.console.cursorColumn(0), 1);

  // Leaving prints no further line over the prompt, so blanks here prove that it was erased and
  // not just overwritten.
  Scenario q;
  prepareSession(q, kConversation);
  q.writeFile("help/long.hlp", topicFile(47));
  q.typeKeys("q");
  ASSERT_EQ(q.run([&] { showHelp(q.s, "long"); }), RunEnd::Returned);
  for (int column = 1; column <= 8; ++column) {
    EXPECT_EQ(q.console.cell(0, 24, column).glyph, ' ') << column;
    EXPECT_EQ(q.console.cell(0, 24, column).attribute, 0x07) << column;
  }
}

TEST(HelpViewer, LongLineCountsAsOneLine) {
  Scenario t;
  prepareSession(t, kConversation);
  // The file has 24 lines, and the 23 before the prompt are the wide one and 1 to 22. They take 24
  // rows, so the first 80 characters scroll off and the other 20 stand in row 1.
  t.writeFile("help/wide.hlp", std::string(100, 'w') + "\r\n" + topicFile(23));
  ASSERT_EQ(t.run([&] { showHelp(t.s, "wide"); }), RunEnd::ScriptExhausted);
  // 22 lines of 100 and 1 to 21, scrolled up by the extra row: the prompt
  // still follows the 23rd line read.
  EXPECT_EQ(helpPage(t), std::vector{std::string(20, 'w')} + numbered(1, 22) + std::vector{kMore});
}

// "" and "?" both stand for the topic list; names pass the file layer as typed.
TEST(HelpViewer, TopicNamesTheFileInTheHelpDirectory) {
  struct TopicCase {
    std::string line;
    std::string helpDirectory;
    std::string firstRow;
  };
  // The last two rows show that letter case does not matter in directory or topic, and that a
  // backslash separates directories.
  const std::vector<TopicCase> cases = {
      {"/help", "help", "all topics"},    {"/help ?", "help", "all topics"},
      {"/h   ?  ", "help", "all topics"}, {"/help join", "help", "joining"},
      {"/help JOIN", "HELP", "joining"},  {"/help join", "docs\\help", "nested joining"},
  };
  for (const TopicCase& c : cases) {
    SCOPED_TRACE(c.line + " in " + c.helpDirectory);
    Scenario t;
    prepareSession(t, kConversation);
    t.s.rc.helpDirectory = c.helpDirectory;
    t.writeFile("help/topics.hlp", "all topics\r\n");
    t.writeFile("help/join.hlp", "joining\r\n");
    t.writeFile("docs/help/join.hlp", "nested joining\r\n");
    // No key is typed, so the viewer is stopped at its end message, with the short topic still in
    // row 1.
    ASSERT_EQ(dispatch(t, c.line), RunEnd::ScriptExhausted);
    t.expectRow(1, c.firstRow, 0);
  }
}

TEST(HelpViewer, MissingTopicIsReportedOnTheSessionPage) {
  // A missing file and a missing directory must give the same report.
  for (const std::string directory : {"help", "nowhere"}) {
    SCOPED_TRACE(directory);
    Scenario t;
    prepareSession(t, kConversation);
    t.s.rc.helpDirectory = directory;
    // The topic list exists, yet a missing topic does not fall back on it.
    t.writeFile("help/topics.hlp", "all topics\r\n");
    EXPECT_EQ(dispatch(t, "/help nosuch"), RunEnd::Restart);
    EXPECT_EQ(t.console.activePage(), 1);
    EXPECT_EQ(t.console.shownPage(), 1);
    t.expectRow(1, kConversation);
    t.expectRow(2, "*** Help file not found.");
    // The row below the message, so that later output does not overwrite it.
    EXPECT_EQ(t.s.savedRow, 3);
    EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
    EXPECT_EQ(t.s.helpFile, 0);
    t.expectSent(kPong);
  }
}

TEST(HelpViewer, DispatcherKeepsTheRowTheViewerReturnedTo) {
  Scenario t;
  prepareSession(t, kConversation);
  t.writeFile("help/topics.hlp", topicFile(3));
  t.typeKeys("h");
  // Not const, so that dispatch can empty it and the check below sees that the line was used up.
  std::string line = "/help";
  ASSERT_EQ(dispatch(t, line), RunEnd::Returned);
  expectBackOnSessionPage(t);
  EXPECT_EQ(t.s.savedRow, 2);
  EXPECT_EQ(line, "");
  // The letter pressed at the end message is the next key the editor reads.
  EXPECT_EQ(t.console.readKey(), "h");
}

}  // namespace
}  // namespace yarnwick::testing
