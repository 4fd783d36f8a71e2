// The session log, the help pager and the shell escape in a real terminal:
// what they show, what they write, and the conversation coming back as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/chat_session.h"

namespace yarnwick::e2e {
namespace {

using Interludes = ChatSession;

// "Recording began: " and the like, then MM-DD-YYYY, two blanks, HH:MM:SS.
bool isMark(const std::string& line, const std::string& lead) {
  const std::string shape = "00-00-0000  00:00:00";
  if (line.rfind(lead, 0) != 0 || line.size() != lead.size() + shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = line[lead.size() + i];
    if (shape[i] == '0' ? (c < '0' || c > '9') : c != shape[i]) return false;
  }
  return true;
}

std::vector<std::string> helpLines(const std::string& topic) {
  return splitCrLfLines(readTextFile(std::string(YARNWICK_SOURCE_DIR) + "/help/" + topic + ".hlp"));
}

std::vector<std::string> trimmed(std::vector<std::string> lines) {
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST_P(Interludes, LogRecordsTheConversationBetweenItsMarks) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  type("/log");
  ASSERT_TRUE(sees("\u2502 \u2219IR \u2502"));
  bob().say("#pc", "logged  words here");
  ASSERT_TRUE(sees("<#pc:bob> logged  words here"));
  bob().command("/n robert");  // shown, but a nickname change is never recorded
  ASSERT_TRUE(sees("*** bob has changed nickname to robert"));
  bob().say("#pc", "after the change");
  ASSERT_TRUE(sees("<#pc:robert> after the change"));
  type("/log");
  ASSERT_TRUE(sees("\u2502 \u2219I\u2219 \u2502"));

  const std::vector<std::string> lines = splitCrLfLines(client().log());
  ASSERT_EQ(lines.size(), 4u) << client().log();
  EXPECT_TRUE(isMark(lines[0], "Recording began: ")) << lines[0];
  EXPECT_EQ(lines[1], "<#pc:bob> logged  words here");
  EXPECT_EQ(lines[2], "<#pc:robert> after the change");
  EXPECT_TRUE(isMark(lines[3], "Recording ended: ")) << lines[3];
  EXPECT_TRUE(client().log().ends_with("\r\n"));
}

TEST_P(Interludes, HelpPagesThroughATopicAndReturnsToTheConversation) {
  ASSERT_TRUE(joins("#pc"));
  const std::vector<std::string> before = conversation();
  const std::vector<std::string> topic = trimmed(helpLines("topics"));
  ASSERT_GT(topic.size(), 23u);
  ASSERT_LE(topic.size(), 44u);  // one prompt, and the rest fits above the end message

  type("/help");
  ASSERT_TRUE(sees("--More--"));
  EXPECT_EQ(screen().row(24), "--More--");
  EXPECT_NE(screen().captureWithAttributes().find("47m--More--"), std::string::npos)
      << "the prompt is in reverse video";
  std::vector<std::string> page = conversation();
  EXPECT_EQ(page, std::vector<std::string>(topic.begin(), topic.begin() + 23));

  screen().pressKey("Space");
  ASSERT_TRUE(sees("*** Press [Enter] to continue."));
  // The rest of the topic, an empty line and the end message close the page.
  std::istringstream shown(screen().capture());
  std::vector<std::string> rows;
  for (std::string row; rows.size() < 25 && std::getline(shown, row);) {
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  // Each line printed on the bottom row scrolls the page by one: the end
  // message stands on row 23, the empty line above it, the rest above that.
  const long rest = static_cast<long>(topic.size()) - 23;
  EXPECT_EQ(rows[22], "*** Press [Enter] to continue.") << screen().capture();
  EXPECT_EQ(rows[21], "") << screen().capture();
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 21 - rest, rows.begin() + 21),
            std::vector<std::string>(topic.begin() + 23, topic.end()))
      << screen().capture();

  // The key that leaves the page begins the next input line.
  screen().typeText("x");
  EXPECT_TRUE(inputRowIs("x+"));
  EXPECT_EQ(conversation(), before);
}

TEST_P(Interludes, QAtThePromptLeavesHelpAtOnceAndAMissingTopicIsReported) {
  const std::vector<std::string> before = conversation();
  type("/help");
  ASSERT_TRUE(sees("--More--"));
  screen().typeText("q");
  EXPECT_TRUE(inputRowIs("+"));
  EXPECT_EQ(conversation(), before);

  EXPECT_TRUE(typeAndSee("/help no-such-topic", "*** Help file not found."));
  type("/help ?");
  EXPECT_TRUE(sees("Yarnwick help topics"));
  screen().typeText("Q");
  EXPECT_TRUE(inputRowIs("+"));

  // Alt-H drops the line being typed and opens the same page.
  screen().typeText("never sent");
  ASSERT_TRUE(inputRowIs("never sent+"));
  screen().pressKey("M-h");
  EXPECT_TRUE(sees("--More--"));
  screen().typeText("q");
  // The next key starts a new, empty line.
  screen().typeText("x");
  EXPECT_TRUE(inputRowIs("x+"));
  screen().pressKey("Enter");
  ASSERT_TRUE(sees("*** Cannot send text to channel 0."));
  // Only the x went out: the dropped line would have drawn the notice too.
  const std::vector<std::string> rows = conversation();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "*** Cannot send text to channel 0."), 1)
      << screen().capture();
}

TEST_P(Interludes, ExecShowsTheCommandsOutputAndThePrompt) {
  type("/exec echo hi");
  ASSERT_TRUE(sees("*** Press [Enter] to continue."));
  const std::string page = screen().capture();
  EXPECT_NE(page.find("hi\n"), std::string::npos) << "the command's output is not on the screen:\n"
                                                  << page;
  screen().pressKey("Enter");
  EXPECT_TRUE(sees(" Yarnwick: joe "));
}

TEST_P(Interludes, ExecComesBackToTheConversationUnchanged) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  bob().say("#pc", "before the escape");
  ASSERT_TRUE(sees("<#pc:bob> before the escape"));
  const std::vector<std::string> before = conversation();

  type("/exec echo hi");
  ASSERT_TRUE(sees("*** Press [Enter] to continue."));
  EXPECT_EQ(screen().capture().find("<#pc:bob> before the escape"), std::string::npos)
      << "the escape runs on a page of its own";
  screen().typeText("w");
  ASSERT_TRUE(inputRowIs("w+"));
  EXPECT_EQ(conversation(), before);
  EXPECT_NE(statusLine().find("Chn: #pc "), std::string::npos) << statusLine();
  screen().typeText("elcome back");
  screen().pressKey("Enter");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> welcome back")) << bob().heard("#pc");
}

YARNWICK_ON_EACH_SERVER(Interludes);

}  // namespace
}  // namespace yarnwick::e2e
