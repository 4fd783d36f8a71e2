// The main loop together with the real line editor, input macros, command
// dispatcher, server line reader and message handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "support/file_size_limit.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

struct TypedCase {
  std::string name;
  std::string keys;
  std::string partner;
  std::string channel;
  std::string sent;
  std::string row1;
};

TEST(MainLoopSession, TypedLinesGoToTheirTargetOrAreReported) {
  const std::vector<TypedCase> cases = {
      {"text to the channel", "hello\r", "", "#pc", "privmsg #pc hello\r", ""},
      {"the partner outranks the channel", "hello\r", "bob", "#pc", "privmsg bob hello\r", ""},
      {"blanks are sent unchanged", "   \r", "", "#pc", "privmsg #pc    \r", ""},
      {"macros are expanded first", "$+ x\r", "", "#pc", "privmsg #pc #pc x\r", ""},
      {"no channel and no partner", "hello\r", "", "", "", "*** Cannot send text to channel 0."},
      {"an unknown command", "/xyz\r", "", "#pc", "", "*** Invalid Command: /xyz"},
      {"a bare slash", "/\r", "", "#pc", "", "*** Invalid Command: /"},
      {"Esc drops the line", "hello\x1b", "", "#pc", "", ""},
      {"Enter alone", "\r", "", "#pc", "", ""},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    t.startSession();
    t.s.privatePartner = c.partner;
    t.s.currentChannel = c.channel;
    t.typeKeys(c.keys);
    EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
    t.expectSent(c.sent);
    t.expectRow(1, c.row1);
    t.expectRow(2, "");
    t.expectRow(25, "+");
  }
}

TEST(MainLoopSession, AnEmptyLineRedrawsOnlyTheStatusLine) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  t.typeKeys("\r", 120.0);  // two minutes later: the time field moves on
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  EXPECT_EQ(t.rowText(24).substr(70, 9), "14:07 hrs");
  t.expectNothingSent();
}

TEST(MainLoopSession, TheNextOutputOverwritesAnInvalidCommandReport) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  t.receive(":irc.tolva.net 372 me :- first");
  t.typeKeys("/xyz\r", 1.0);
  t.receive(":irc.tolva.net 372 me :- second", 2.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectRow(1, ":irc.tolva.net 372 me :- first");
  t.expectRow(2, ":irc.tolva.net 372 me :- second");
  t.expectRow(3, "");
}

// Each of these lines goes on the saved row over a longer one; the row then
// reads as the newer line alone.
TEST(MainLoopSession, ALinePrintedOverALongerOneKeepsNothingOfIt) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  t.typeKeys("/abcdefghijk\r");
  t.typeKeys("/xy\r", 1.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectRow(1, "*** Invalid Command: /xy");
  t.receive(":bob PRIVMSG #pc :hi", 2.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectRow(1, "<#pc:bob> hi");
  t.expectRow(2, "");

  // The channel list of Alt-L, from the saved row, over longer rows.
  t.receive(":irc.tolva.net 372 me :- a line longer than any row of the channel list", 3.0);
  t.receive(":irc.tolva.net 372 me :- another line longer than any row of the list", 3.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.s.channels.slots = {"#pc", "", ""};
  t.console.locate(2, 1);
  t.pressKey(scan::kAltL, 4.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectRow(2, "*** Active Channels");
  t.expectRow(3, "1: #pc");
  t.expectRow(4, "2:");
  t.expectRow(5, "3:");
}

// The log cannot take its start mark: the message goes where the
// conversation continues, the restart leaves the cursor below it, and what
// comes next follows in order, with nothing of older rows beside it.
TEST(MainLoopSession, ARestartAfterAFullDiskGoesOnBelowTheMessage) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  // Moved in: GCC 12 takes the assignment of a literal for an overlapping
  // copy once optimised (a false -Wrestrict).
  t.s.rc.logDirectory = std::string(".");
  for (const char* word : {"one", "two", "three"}) {
    t.receive(std::string(":irc.tolva.net 372 me :- ") + word + " and a long tail of text");
  }
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.console.locate(2, 1);  // as after /clear and two rows of output
  t.typeKeys("/log\r", 1.0);
  {
    const FileSizeLimit full(0);
    ASSERT_TRUE(full.set());
    EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  }
  t.expectRow(2, "*** Out of disk space: Closing log file.");
  EXPECT_FALSE(t.s.recordingFlag);
  t.typeKeys("/join #flood\r", 2.0);
  t.receive(":joe JOIN #flood", 3.0);
  t.receive(":irc.tolva.net 372 me :- after", 3.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectSent("JOIN #flood\r");
  t.expectRow(1, ":irc.tolva.net 372 me :- one and a long tail of text");
  t.expectRow(2, "*** Out of disk space: Closing log file.");
  t.expectRow(3, "*** joe has joined Channel #flood");
  t.expectRow(4, ":irc.tolva.net 372 me :- after");
  t.expectRow(5, "");
  EXPECT_EQ(t.rowText(24)[66], '\xF9');  // the redraw after /join shows recording off
}

TEST(MainLoopSession, ServerLinesAreShownInOrderAndPingIsAnswered) {
  Scenario t;
  t.startSession();
  t.receive(":irc.tolva.net 372 me :- one");
  t.receive("PING :irc.tolva.net", 1.0);
  t.receive(":irc.tolva.net 372 me :- two", 2.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectRow(1, ":irc.tolva.net 372 me :- one");
  t.expectRow(2, ":irc.tolva.net 372 me :- two");
  t.expectRow(3, "");
  t.expectSent("PONG irc.tolva.net\r");
  EXPECT_EQ(t.s.savedRow, 3);
}

TEST(MainLoopSession, ALineDroppedByAFailingStepRestartsThePassAndTheLoopGoesOn) {
  Scenario t;
  t.startSession();
  t.receive(":irc.tolva.net NOTICE");  // the command word is the last word: dropped
  t.receive("PING :irc.tolva.net", 1.0);
  t.receive(":irc.tolva.net 372 me :- still here", 2.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectSent("PONG irc.tolva.net\r");
  t.expectRow(1, ":irc.tolva.net 372 me :- still here");
}

TEST(MainLoopSession, ReceivedLinesWaitWhileALineIsEdited) {
  Scenario t;
  t.startSession();
  t.s.currentChannel = "#pc";
  t.typeKeys("hel");
  t.receive(":irc.tolva.net 372 me :- waited", 1.0);
  t.typeKeys("lo\r", 2.0);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);
  t.expectSent("privmsg #pc hello\r");
  t.expectRow(1, ":irc.tolva.net 372 me :- waited");
  EXPECT_EQ(t.s.savedRow, 2);
}

}  // namespace
}  // namespace yarnwick::testing
