// The hot keys hand fixed command lines to the command dispatcher; these
// tests check what the user sees come of them.
#include <gtest/gtest.h>

#include <string>

#include "ui/editor_fixture.h"
#include "ui/line_editor.h"
#include "ui/status_line.h"

namespace yarnwick::testing {
namespace {

using HotKeys = EditorTest;

// The clear must leave the line being typed alone: "abc" is there before Alt-C and "d" still joins
// it.
TEST_F(HotKeys, AltCClearsTheConversationAndKeepsTheLine) {
  for (int row = 1; row <= 23; ++row) t.console.print("conversation " + std::to_string(row), true);
  t.s.savedRow = 23;
  t.typeKeys("abc");
  press(scan::kAltC);
  t.typeKeys("d\r");
  ASSERT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Line);
  EXPECT_EQ(returned, "abcd");
  for (int row = 1; row <= 23; ++row) t.expectRow(row, "");
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  // The saved row has to follow the clear, since the redraw below puts the cursor there; with 23
  // left in it, the next output would start at the bottom.
  EXPECT_EQ(t.s.savedRow, 1);
  // The next line of conversation goes to row 1.
  redrawStatusLine(t.s);
  t.console.print("after the clear", true);
  t.expectRow(1, "after the clear");
  t.expectNothingSent();
}

// No Enter is typed here. The line is empty and no key waits after the clear, so the edit ends by
// itself.
TEST_F(HotKeys, AltCAsFirstKeyClearsAndEndsTheEdit) {
  t.console.print("old", true);
  press(scan::kAltC);
  ASSERT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "");
  t.expectRow(1, "");
  EXPECT_EQ(t.s.savedRow, 1);
}

TEST_F(HotKeys, AltQEndsTheProgram) {
  t.typeKeys("unsent text");
  press(scan::kAltQ);
  t.typeKeys("more\r");
  // The run stops inside the edit, so the line is neither returned nor stored, and "more" adds
  // nothing to what was sent.
  EXPECT_EQ(edit(), RunEnd::ProgramEnd);
  t.expectSent("quit\r");
  EXPECT_EQ(t.console.activePage(), 0);
  EXPECT_EQ(t.console.shownPage(), 0);
  EXPECT_EQ(t.s.history.slots[49], "");
}

TEST_F(HotKeys, AltHShowsHelpThenAbandonsTheEdit) {
  t.writeFile("help/topics.hlp", "Help topics\r\nnick join leave\r\n");
  t.console.print("before help", true);
  t.s.savedRow = 2;
  t.typeKeys("dropped");
  press(scan::kAltH);
  t.typeKeys("x");  // ends the help text; stays for the next edit
  ASSERT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Abandoned);
  t.expectSent("PONG irc.tolva.net\rPONG irc.tolva.net\r");
  // Help is written on page 0 while the conversation stays on page 1, which is why "before help"
  // is still in row 1 after the return.
  t.expectRow(1, "Help topics", 0);
  t.expectRow(2, "nick join leave", 0);
  EXPECT_EQ(t.console.activePage(), 1);
  EXPECT_EQ(t.console.shownPage(), 1);
  t.expectRow(1, "before help");
  EXPECT_EQ(t.console.windowTop(), 1);
  EXPECT_EQ(t.console.windowBottom(), 23);
  EXPECT_EQ(t.console.cursorRow(), 2);
  EXPECT_EQ(t.s.history.slots[49], "");
  // The key that ended the help was only noticed, not taken from the keyboard, so the next reader
  // gets it.
  EXPECT_EQ(t.console.readKey(), "x");
}

}  // namespace
}  // namespace yarnwick::testing
