/*
 * Tests the main loop from the inside out: the handling of one entered line, then a single pass,
 * then the loop run until its script of keys is used up. Each case starts a session on a fresh
 * Scenario, sets the partner, channel, cursor or saved row it depends on, and runs the code
 * through that Scenario. The saved row ties the levels together: reports are printed there, a pass
 * that finds work takes it from the cursor, and the status line's redraw puts the cursor back on
 * it.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/entered_line.h"
#include "commands/help_viewer.h"
#include "session/error_handler.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

struct EnteredLineCase {
  std::string name;
  std::string line;
  std::string partner;
  std::string channel;
  std::string sent;
  std::string shown;  // the saved row (5) afterwards
  AfterEnteredLine after;
};

TEST(EnteredLine, GoesToThePartnerTheChannelOrIsReported) {
  using enum AfterEnteredLine;
  // An empty line and a lone carriage return differ: the first ends in NextPass, the second in
  // ServeSerialLine, and although that case has neither partner nor channel, it sends and reports
  // nothing.
  const std::vector<EnteredLineCase> cases = {
      {"text to the channel", "hello", "", "#pc", "privmsg #pc hello\r", "", ServeSerialLine},
      {"the partner outranks the channel", "hello", "bob", "#pc", "privmsg bob hello\r", "",
       ServeSerialLine},
      {"a partner without a channel", "hi", "bob", "", "privmsg bob hi\r", "", ServeSerialLine},
      {"blanks are sent unchanged", "   ", "", "#pc", "privmsg #pc    \r", "", ServeSerialLine},
      {"no colon is put before the text", "a: b", "", "#pc", "privmsg #pc a: b\r", "",
       ServeSerialLine},
      {"a slash inside is plain text", "a/b", "", "#pc", "privmsg #pc a/b\r", "", ServeSerialLine},
      {"no channel and no partner", "hello", "", "", "", "*** Cannot send text to channel 0.",
       NextPass},
      {"an empty line", "", "", "#pc", "", "", NextPass},
      {"a lone carriage return", "\r", "", "", "", "", ServeSerialLine},
      {"an unknown command", "/xyz", "", "#pc", "", "*** Invalid Command: /xyz", NextPass},
      {"a bare slash", "/", "", "#pc", "", "*** Invalid Command: /", NextPass},
  };
  for (const EnteredLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    t.startSession();
    t.s.savedRow = 5;
    t.s.privatePartner = c.partner;
    t.s.currentChannel = c.channel;
    AfterEnteredLine after = NextPass;
    // NextPass, the start value, is also what several cases expect, so the run must first be seen
    // to return; after a restart the variable could still hold it.
    ASSERT_EQ(t.run([&] { after = actOnEnteredLine(t.s, c.line); }), RunEnd::Returned);
    EXPECT_EQ(after, c.after);
    t.expectSent(c.sent);
    t.expectRow(5, c.shown);
    t.expectRow(6, "");
    // The status line was redrawn with the values of this moment.
    EXPECT_EQ(t.rowText(24).substr(28, 16), (c.channel + std::string(16, ' ')).substr(0, 16));
    t.expectRow(25, "+");
  }
}

TEST(EnteredLine, AnInvalidCommandLeavesTheSavedRowForTheNextOutput) {
  Scenario t;
  t.startSession();
  t.console.print("line one", true);
  t.console.print("line two", true);
  // Two printed lines leave the cursor on row 3, but the saved row is set to 2, so the report
  // replaces "line two". The row stays saved, so the next output replaces the report in turn.
  t.s.savedRow = 2;
  t.run([&] { actOnEnteredLine(t.s, "/xyz"); });
  t.expectRow(1, "line one");
  t.expectRow(2, "*** Invalid Command: /xyz");
  EXPECT_EQ(t.s.enteredLine, "");
  EXPECT_EQ(t.s.savedRow, 2);
  EXPECT_EQ(t.console.cursorRow(), 2);
  EXPECT_EQ(t.console.cursorColumn(), 1);
}

TEST(MainLoopPass, FindsNothingToDoWhenNothingWaits) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  const std::string before = t.screen();
  bool idle = false;
  EXPECT_EQ(t.run([&] { idle = runMainLoopPass(t.s); }), RunEnd::Returned);
  EXPECT_TRUE(idle);
  EXPECT_EQ(t.screen(), before);
  t.expectNothingSent();
}

TEST(MainLoopPass, AKeySavesTheCursorRowBeforeTheEdit) {
  Scenario t;
  t.startSession();
  t.console.locate(9, 20);
  // A stale value: the pass has to replace it with 9 before the editor moves to row 25, because
  // the redraw returns the cursor to whatever row is saved.
  t.s.savedRow = 2;
  t.typeKeys("\r");
  bool idle = true;
  EXPECT_EQ(t.run([&] { idle = runMainLoopPass(t.s); }), RunEnd::Returned);
  EXPECT_FALSE(idle);
  EXPECT_EQ(t.s.savedRow, 9);
  // The status-line redraw put the cursor back at the saved position.
  EXPECT_EQ(t.console.cursorRow(), 9);
  EXPECT_EQ(t.console.cursorColumn(), 1);
  EXPECT_TRUE(t.keyboard.empty());
  t.expectNothingSent();
}

TEST(MainLoopPass, ServingTheSerialLineSavesTheCursorRowAfterwards) {
  Scenario t;
  t.startSession();
  t.console.locate(7, 12);
  t.s.savedRow = 3;
  t.receive("PING :irc.tolva.net");  // answered, nothing shown
  bool idle = true;
  EXPECT_EQ(t.run([&] { idle = runMainLoopPass(t.s); }), RunEnd::Returned);
  EXPECT_FALSE(idle);
  EXPECT_EQ(t.s.savedRow, 7);
}

TEST(MainLoop, SleepsUntilAKeyArrivesInsteadOfSpinning) {
  Scenario t;
  t.startSession();
  t.console.locate(4, 1);
  t.typeKeys("\r", 30.0);
  // A loop that polled without sleeping would stall the scripted clock.
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  EXPECT_TRUE(t.s.mainLoopStarted);
  EXPECT_TRUE(t.keyboard.empty());
  EXPECT_GE(t.clock.now, 30.0);
  EXPECT_EQ(t.s.savedRow, 4);
}

TEST(MainLoop, ARestartAbandonsThePassAndTheLoopGoesOn) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  // Every send fails on a port that never opened. While the help-file target
  // is armed the first failure restarts the main loop; the target then
  // re-arms the program-wide handler, which reports the second one.
  t.serial.failOpen(68);
  t.serial.open("COM1: 2400,E,7,1,RB32767,RS,DS0");
  t.console.clearWindow();
  armHelpFileTarget(t.s);
  // Two lines make two failed sends: "a" brings the help-file message and the restart, then "b",
  // still waiting in the keyboard, is read by the continuing loop and brings the error number.
  t.typeKeys("a\rb\r");
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectRow(1, "*** Help file not found.");
  t.expectRow(2, "*** Error: #52");
  t.expectRow(3, "");
  EXPECT_TRUE(t.keyboard.empty());
}

}  // namespace
}  // namespace yarnwick::testing
