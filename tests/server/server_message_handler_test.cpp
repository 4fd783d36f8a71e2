/*
 * Checks the first decision made on a received line: show it, answer it, pass over it, drop it or
 * end the program. The table sends one line per scenario and compares the screen, the bytes sent
 * and the way the run ended. The other tests cover empty lines, the row position over several
 * lines, and the full path from raw bytes through readServerLine and handleServerLine to the
 * screen.
 */
#include "server/server_message_handler.h"

#include "server/server_line_reader.h"
#include "server_test_support.h"

namespace yarnwick::testing {
namespace {

// The last two fields count only when end is ProgramEnd; the shown text is checked only when it is
// not.
struct DispatchCase {
  std::string received;  // without its line end
  std::string shown;     // row 1 of the chat page, "" for nothing
  std::string sent;
  RunEnd end = RunEnd::Returned;
  std::string lastWords = "";  // row 1 of page 0 when the program ends
  ExitStatus status = ExitStatus::Quit;
};

// Several rows differ in one detail. PING gets the same answer with or without an argument, but
// with a sender in front it is merely shown. Letter case matters: JOIN is hidden and Join is
// shown, nick is hidden and NICK is shown. Of the lines starting with %, only the cleared call
// ends the program.
const DispatchCase kDispatchCases[] = {
    {"PING :x", "", "PONG irc.tolva.net\r"},
    {"PING", "", "PONG irc.tolva.net\r"},
    {":srv PING :x", ":srv PING :x", ""},
    {"NO CARRIER", "", "", RunEnd::ProgramEnd, "*** Lost carrier: Aborting.",
     ExitStatus::LostCarrier},
    {"NO DIALTONE", "NO DIALTONE", ""},
    {"%Call 2 cleared by remote", "", "", RunEnd::ProgramEnd,
     "*** Connection to the server closed: Aborting.", ExitStatus::ConnectionClosed},
    {"%Call connected", "%Call connected", ""},
    {"JOIN #pc", "", ""},
    {"PART #pc", "", ""},
    {"nick bob", "", ""},
    {"who *", "", ""},
    {"PONG irc.tolva.net", "", ""},
    {"user me pc irc :Me", "", ""},
    {"# comment", "", ""},
    {"%Parity even", "", ""},
    {"list", "", ""},
    {"Join #pc", "Join #pc", ""},
    {"NICK bob", "NICK bob", ""},
    {"ERROR :Closing Link: me (Ping timeout)", "ERROR :Closing Link: me (Ping timeout)", ""},
    {":srv 372 me :- Welcome to the server", ":srv 372 me :- Welcome to the server", ""},
    {":srv 376 me :End of /MOTD command.", ":srv 376 me :End of /MOTD command.", ""},
    {":srv KICK #pc me :bye", ":srv KICK #pc me :bye", ""},
    {":srv 372", "", "", RunEnd::Restart},
    {"Whatever this is", "", "", RunEnd::Restart},
};

TEST(ServerMessageHandler, ReceivedLinesShownSentOrEnding) {
  for (const DispatchCase& c : kDispatchCases) {
    SCOPED_TRACE(c.received);
    Scenario t;
    startChatSession(t);
    EXPECT_EQ(handleReceived(t, c.received), c.end);
    t.expectSent(c.sent);
    if (c.end == RunEnd::ProgramEnd) {
      // The last words are looked for on page 0, which must also be the page on display when the
      // program ends.
      t.expectRow(1, c.lastWords, 0);
      EXPECT_EQ(t.console.shownPage(), 0);
      EXPECT_EQ(t.exitStatus, exitCode(c.status));
    } else {
      t.expectRow(1, c.shown);
      // A shown line takes one row and moves the saved row from 1 to 2. A hidden or dropped one
      // must leave it at 1, or a gap would appear above the next line.
      EXPECT_EQ(t.s.savedRow, c.shown.empty() ? 1 : 2);
    }
  }
}

TEST(ServerMessageHandler, EmptyLinesShowNothing) {
  Scenario t;
  startChatSession(t);
  // A lone line feed gives an empty line, which has no first word.
  EXPECT_EQ(t.run([&] { handleServerLine(t.s, ""); }), RunEnd::Restart);
  // The reader keeps the carriage return, so this is what an empty line with a full line end looks
  // like. handleReceived adds that byte itself, so both calls go to the handler directly.
  EXPECT_EQ(t.run([&] { handleServerLine(t.s, "\r"); }), RunEnd::Returned);
  EXPECT_EQ(t.console.cursorRow(), 1);
  t.expectRow(1, "");
  t.expectNothingSent();
}

// The answered PING takes no row, so the message after it follows the welcome line directly.
TEST(ServerMessageHandler, LinesFollowOneAnotherDownTheScrollingArea) {
  Scenario t;
  startChatSession(t);
  handleReceived(t, ":srv 001 me :Welcome");
  handleReceived(t, "PING :srv");
  handleReceived(t, ":bob PRIVMSG #pc :hi");
  t.expectRow(1, ":srv 001 me :Welcome");
  t.expectRow(2, "<#pc:bob> hi");
  t.expectRow(3, "");
  t.expectSent("PONG irc.tolva.net\r");
}

TEST(ServerMessageHandler, ReceivedBytesReachTheScreenFiltered) {
  Scenario t;
  startChatSession(t);
  // The backspace lets the next character overprint the one before it; the
  // bell never reaches the screen.
  t.receiveBytes(
      "PING :x\r\n:bob PRIVMSG #pc :ab\x08"
      "c\x07!\r\n");
  for (int line = 0; line < 2; ++line) {
    ASSERT_EQ(t.run([&] {
      const std::optional<std::string> received = readServerLine(t.s);
      // Stops the lambda before an empty optional is dereferenced.
      ASSERT_TRUE(received.has_value());
      handleServerLine(t.s, *received);
    }),
              RunEnd::Returned);
    // Does what handleReceived does after a line, since the handler is called directly here.
    t.s.savedRow = t.console.cursorRow();
  }
  // The reader hands on "ab", a cursor-left byte and "c!", so c lands on the column of b.
  t.expectRow(1, "<#pc:bob> ac!");
  t.expectRow(2, "");
  t.expectSent("PONG irc.tolva.net\r");
  EXPECT_EQ(t.console.bells(), 0u);
}

}  // namespace
}  // namespace yarnwick::testing
