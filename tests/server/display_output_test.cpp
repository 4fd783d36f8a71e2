/*
 * Runs writeDisplayLine in scripted sessions and checks how long texts are marked and split over
 * rows, which inputs show nothing, and what recording copies to the log. Each test starts the
 * session first and makes its calls through the scenario's run. The expected rows are cut from the
 * same generated text that was sent.
 */
#include "server/display_output.h"

#include <vector>

#include "server/server_message_handler.h"
#include "session/session_log.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// A line of n distinct-looking characters.
std::string sample(std::size_t n) {
  std::string text;
  // The letters repeat only after 26, so a row cut one character off does not match.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

struct Row {
  const char* mark;
  std::size_t from;  // position in the unmarked text, from 0
  std::size_t count;
};

struct LengthCase {
  std::size_t length;
  std::vector<Row> rows;
};

// The first row takes 80 characters. The next three take 78, because the mark fills two cells, so
// rows start at 80, 158 and 236. From 314 on there are no marks: with 400 characters the last 86
// wrap as 80 and 6.
const LengthCase kLengthCases[] = {
    {80, {{"", 0, 80}}},
    {81, {{"", 0, 80}, {"+ ", 80, 1}}},
    {158, {{"", 0, 80}, {"+ ", 80, 78}}},
    {159, {{"", 0, 80}, {"+ ", 80, 78}, {"+ ", 158, 1}}},
    {236, {{"", 0, 80}, {"+ ", 80, 78}, {"+ ", 158, 78}}},
    {237, {{"", 0, 80}, {"+ ", 80, 78}, {"+ ", 158, 78}, {"+ ", 236, 1}}},
    {400,
     {{"", 0, 80}, {"+ ", 80, 78}, {"+ ", 158, 78}, {"+ ", 236, 78}, {"", 314, 80}, {"", 394, 6}}},
};

TEST(DisplayOutput, LongLinesCarryContinuationMarks) {
  for (const LengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.length);
    Scenario t;
    t.startSession();
    const std::string text = sample(c.length);
    ASSERT_EQ(t.run([&] { writeDisplayLine(t.s, text + "\r", "x\r"); }), RunEnd::Returned);
    int row = 1;
    for (const Row& r : c.rows) t.expectRow(row++, r.mark + text.substr(r.from, r.count));
    t.expectRow(row, "");
    EXPECT_EQ(t.console.cursorRow(), row);
  }
}

struct SuppressionCase {
  std::string displayText;
  std::string remainder;
};

const SuppressionCase kSuppressed[] = {
    {"shown?", ""}, {"shown?", "\r"}, {"", "rest"}, {"\r", "rest"}, {"", ""},
};

// A lone carriage return counts as empty, in either argument.
TEST(DisplayOutput, EmptyDisplayTextOrRemainderShowsNothing) {
  for (const SuppressionCase& c : kSuppressed) {
    SCOPED_TRACE(c.displayText + "|" + c.remainder);
    Scenario t;
    t.startSession();
    t.run([&] { writeDisplayLine(t.s, c.displayText, c.remainder); });
    t.expectRow(1, "");
    EXPECT_EQ(t.console.cursorRow(), 1);
  }
}

TEST(DisplayOutput, OnlyOneCarriageReturnIsRemoved) {
  Scenario t;
  t.startSession();
  // The second carriage return is printed and ends a row of its own.
  t.run([&] { writeDisplayLine(t.s, "abc\r\r", "x"); });
  t.expectRow(1, "abc");
  EXPECT_EQ(t.console.cursorRow(), 3);
}

// One carriage return is removed from the remainder and the other is left, so it does not count as
// empty.
TEST(DisplayOutput, RemainderWithTwoCarriageReturnsStillShows) {
  Scenario t;
  t.startSession();
  t.run([&] { writeDisplayLine(t.s, "abc", "\r\r"); });
  t.expectRow(1, "abc");
  EXPECT_EQ(t.console.cursorRow(), 2);
}

TEST(DisplayOutput, PrintsAtTheCursor) {
  Scenario t;
  t.startSession();
  t.console.locate(5, 1);
  t.run([&] { writeDisplayLine(t.s, "here\r", "x"); });
  t.expectRow(5, "here");
  t.expectRow(1, "");
}

// Needs the session log: the copy goes to IRC.LOG while recording.
TEST(DisplayOutput, LogReceivesTheMarkedTextButNotANicknameChange) {
  Scenario t;
  t.startSession();
  t.writeFile("logs/keep.txt", "");
  const std::string text = sample(100);
  t.run([&] {
    toggleRecording(t.s);
    writeDisplayLine(t.s, text + "\r", "x\r");
    handleServerLine(t.s, ":bob NICK robert\r");
    // Recording is switched off before the file is read.
    toggleRecording(t.s);
  });
  // The log gets one line with the mark inside it, although the screen shows two rows.
  const std::string marked = text.substr(0, 80) + "+ " + text.substr(80);
  const std::string log = t.readFile("logs/IRC.LOG");
  EXPECT_NE(log.find("\r\n" + marked + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("robert"), std::string::npos) << log;
}

}  // namespace
}  // namespace yarnwick::testing
