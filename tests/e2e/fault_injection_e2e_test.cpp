// Faults at the far end of the line, in the terminal and on the disk, with
// the real client in tmux on a pty that the test answers as the modem and
// the terminal server. Nothing may be lost that the program promised to
// keep, and the terminal must be usable afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/client_fixture.h"
#include "e2e/fault_client.h"

namespace yarnwick::e2e {
namespace {

constexpr const char* kOverflowMessage =
    "*** Communications Buffer Overflow: Some data will be lost.";
constexpr const char* kDiskFullMessage = "*** Out of disk space: Closing log file.";
// The flag field of the status line: away off, insert on, recording on/off
// (0xF9 is drawn as U+2219).
constexpr const char* kRecordingOnFlags = "\u2219IR \u2502";
constexpr const char* kRecordingOffFlags = "\u2219I\u2219 \u2502";

// A line the client shows exactly as received: its first word means nothing
// to it and does not begin with W or a colon.
std::string fillerLine(const std::string& word, int number) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %05d the quick brown fox jumps over the lazy dog",
                word.c_str(), number);
  return text;
}

// The client ended, its last text on the normal screen rather than the chat
// screen, and the terminal's echo and line modes are back on.
void expectEndedWithTerminalRestored(const TmuxSession& screen, const std::string& lastText) {
  ASSERT_TRUE(screen.waitFor("modes: ", 15)) << screen.capture();
  const std::string shown = screen.capture();
  EXPECT_NE(shown.find(kModesRestored), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" Yarnwick: JOE"), std::string::npos) << "chat screen left\n" << shown;
  if (!lastText.empty()) {
    EXPECT_NE(shown.find(lastText), std::string::npos) << shown;
  }
}

void startAndConnect(LineClient& client, const std::string& logDirectory = ".") {
  client.start(ircrcText(" irc", logDirectory));
  ASSERT_TRUE(client.connect()) << client.line().received() << client.screen().capture();
}

void startRecording(LineClient& client) {
  client.screen().typeText("/log");
  client.screen().pressKey("Enter");
  ASSERT_TRUE(client.screen().waitFor(kRecordingOnFlags)) << client.screen().capture();
}

class FaultInjection : public ::testing::Test {
 protected:
  TmuxSession& screen() { return client_.screen(); }

  LineClient client_;
};

TEST_F(FaultInjection, AFloodWhileTheHelpViewerHoldsTheProgramIsReportedAndTheSessionGoesOn) {
  startAndConnect(client_);
  screen().typeText("/help");
  screen().pressKey("Enter");
  ASSERT_TRUE(screen().waitFor("--More--")) << screen().capture();
  ASSERT_TRUE(client_.line().waitForText("PONG  irc\r")) << client_.line().received();

  // Far more than the receive buffer holds, all of it sent while nobody
  // reads. The lines are echoes, which are not shown, so the overflow
  // message stays in sight.
  std::string flood;
  for (int n = 0; flood.size() < 60000; ++n) flood += "JOIN #" + fillerLine("flood", n) + "\r\n";
  client_.sendInPieces(flood);
  screen().typeText("q");

  ASSERT_TRUE(screen().waitFor(kOverflowMessage, 20)) << screen().capture();
  // The buffer ended inside a line; the terminal server's next line end
  // closes that torn line, and what follows is a line of its own.
  client_.line().send("\r\nafter the flood\r\n");
  ASSERT_TRUE(screen().waitFor("after the flood", 20)) << screen().capture();
  const std::string shown = screen().capture();
  EXPECT_LT(shown.find(kOverflowMessage), shown.find("after the flood")) << shown;
  EXPECT_NE(screen().row(24).find(" Yarnwick: JOE"), std::string::npos) << screen().capture();
  // The session still takes typed lines.
  screen().typeText("/join #pc");
  screen().pressKey("Enter");
  EXPECT_TRUE(client_.line().waitForText("JOIN #pc\r")) << client_.line().received();
}

struct FarEndCase {
  std::string name;
  std::string lastWords;  // what the far end sends before it hangs up
  std::string message;    // the fatal message left on the screen
};

TEST_F(FaultInjection, TheFarEndEndingTheCallLeavesTheMessageAndAWorkingTerminal) {
  const std::vector<FarEndCase> cases = {
      {"line closed", "", "*** Lost carrier: Aborting."},
      {"modem hangs up", "\r\nNO CARRIER\r\n", "*** Lost carrier: Aborting."},
      {"call cleared", "%Call 1234 cleared\r\n", "*** Connection to the server closed: Aborting."},
  };
  for (const FarEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineClient client;
    ASSERT_NO_FATAL_FAILURE(startAndConnect(client));
    client.line().send(":srv 001 JOE :Welcome to IRC\r\n");
    ASSERT_TRUE(client.screen().waitFor(":srv 001 JOE :Welcome to IRC"))
        << client.screen().capture();
    if (!c.lastWords.empty()) {
      client.line().send(c.lastWords);
      ASSERT_TRUE(client.screen().waitFor("client status ", 15)) << client.screen().capture();
    }
    client.closeLine();
    expectEndedWithTerminalRestored(client.screen(), c.message);
  }
}

TEST_F(FaultInjection, EscapeSequencesFromTheServerAreShownAsGlyphsAndChangeNothing) {
  startAndConnect(client_);
  client_.line().send(":srv 001 JOE :Welcome to IRC\r\n");
  ASSERT_TRUE(screen().waitFor(":srv 001 JOE :Welcome to IRC")) << screen().capture();
  // Clear screen, cursor home, set the window title (ended by a bell, which
  // the client drops), a cursor move, red foreground.
  client_.line().send("\x1b[2J\x1b[H\x1b]2;owned\x07\x1b[10;10Hmoved\x1b[31mred\r\n");
  const std::string glyphs = "\u2190[2J\u2190[H\u2190]2;owned\u2190[10;10Hmoved\u2190[31mred";
  ASSERT_TRUE(screen().waitFor(glyphs)) << screen().capture();
  client_.line().send("the next line\r\n");
  ASSERT_TRUE(screen().waitFor("the next line")) << screen().capture();

  EXPECT_EQ(screen().row(1), ":srv 001 JOE :Welcome to IRC") << screen().capture();
  EXPECT_EQ(screen().row(2), glyphs) << screen().capture();
  EXPECT_EQ(screen().row(3), "the next line") << screen().capture();
  EXPECT_EQ(screen().row(10).find("moved"), std::string::npos) << screen().capture();
  EXPECT_NE(screen().row(24).find(" Yarnwick: JOE"), std::string::npos) << screen().capture();
  // No cell took the red foreground the line asked for.
  EXPECT_EQ(screen().captureWithAttributes().find("\x1b[31m"), std::string::npos)
      << screen().captureWithAttributes();
}

TEST_F(FaultInjection, RecordingOntoAFullDiskStopsWithTheFileIntactToItsLastWholeLine) {
  if (!client_.mountTinyFileSystem("logs", "16k")) GTEST_SKIP() << "no tmpfs can be mounted here";
  startAndConnect(client_, client_.directory() + "/logs");
  startRecording(client_);

  // Batches of lines until the disk is full, so that the message is still
  // in sight when it comes: a 16 KB file system holds fewer than 300 of them.
  constexpr int kBatch = 10;
  constexpr int kMostLines = 600;
  int sent = 0;
  bool full = false;
  while (!full && sent < kMostLines) {
    std::string batch;
    for (int n = sent; n < sent + kBatch; ++n) batch += fillerLine("filler", n) + "\r\n";
    client_.line().send(batch);
    sent += kBatch;
    ASSERT_TRUE(screen().waitFor(fillerLine("filler", sent - 1))) << screen().capture();
    full = screen().capture().find(kDiskFullMessage) != std::string::npos;
  }
  ASSERT_TRUE(full) << screen().capture();
  // The status line shows recording off from its next redraw, here after an
  // empty input line.
  screen().pressKey("Enter");
  ASSERT_TRUE(screen().waitFor(kRecordingOffFlags)) << screen().capture();

  const std::string log = client_.file("logs/IRC.LOG");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "the file ends inside a line";
  const std::vector<std::string> records = splitCrLfLines(log);
  ASSERT_GE(records.size(), 2u) << log;
  EXPECT_EQ(records[0].rfind("Recording began: ", 0), 0u) << records[0];
  // Every line after the start mark is a whole line as shown, in order.
  for (std::size_t i = 1; i < records.size(); ++i) {
    ASSERT_EQ(records[i], fillerLine("filler", static_cast<int>(i - 1))) << "record " << i;
  }
  EXPECT_LT(records.size(), static_cast<std::size_t>(sent)) << "every line was recorded";

  // A later /log starts a new recording that appends to the same file.
  // The room the cut-back line left takes the new start mark, and the next
  // line fills the disk again.
  screen().typeText("/clear");
  screen().pressKey("Enter");
  ASSERT_NO_FATAL_FAILURE(startRecording(client_));
  client_.line().send(fillerLine("filler", sent) + "\r\n");
  ASSERT_TRUE(screen().waitFor(kDiskFullMessage)) << screen().capture();
  const std::string again = client_.file("logs/IRC.LOG");
  ASSERT_EQ(again.substr(0, log.size()), log);
  const std::vector<std::string> added = splitCrLfLines(again.substr(log.size()));
  ASSERT_EQ(added.size(), 1u) << again.substr(log.size());
  EXPECT_EQ(added[0].rfind("Recording began: ", 0), 0u) << added[0];
  EXPECT_EQ(again.substr(again.size() - 2), "\r\n");
}

// The log cannot even take its start mark. After the message the session
// goes on below it: a join and the lines after it follow in order, and no
// row shows anything of the rows that were there before.
TEST_F(FaultInjection, AfterAFullDiskTheConversationGoesOnBelowTheMessage) {
  if (!client_.mountTinyFileSystem("logs", "16k")) GTEST_SKIP() << "no tmpfs can be mounted here";
  {
    std::ofstream filler(client_.directory() + "/logs/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int n = 0; n < 64 && filler.write(block.data(), block.size()); ++n) filler.flush();
  }
  startAndConnect(client_, client_.directory() + "/logs");
  std::string before;
  for (int n = 0; n < 5; ++n) before += fillerLine("before", n) + "\r\n";
  client_.line().send(before);
  ASSERT_TRUE(screen().waitFor(fillerLine("before", 4))) << screen().capture();

  screen().typeText("/log");
  screen().pressKey("Enter");
  ASSERT_TRUE(screen().waitFor(kDiskFullMessage)) << screen().capture();
  screen().typeText("/join #flood");
  screen().pressKey("Enter");
  ASSERT_TRUE(client_.line().waitForText("JOIN #flood\r")) << client_.line().received();
  client_.line().send(":JOE JOIN #flood\r\n" + fillerLine("after", 0) + "\r\n");
  ASSERT_TRUE(screen().waitFor(fillerLine("after", 0))) << screen().capture();

  const std::vector<std::string> expected = {fillerLine("before", 0),
                                             fillerLine("before", 1),
                                             fillerLine("before", 2),
                                             fillerLine("before", 3),
                                             fillerLine("before", 4),
                                             kDiskFullMessage,
                                             "*** JOE has joined Channel #flood",
                                             fillerLine("after", 0),
                                             ""};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(screen().row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1 << "\n"
                                                                  << screen().capture();
  }
  EXPECT_NE(screen().row(24).find(kRecordingOffFlags), std::string::npos) << screen().capture();
}

TEST_F(FaultInjection, EndingSignalsRestoreTheTerminalAndCloseTheLog) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
    LineClient client;
    ASSERT_NO_FATAL_FAILURE(startAndConnect(client));
    ASSERT_NO_FATAL_FAILURE(startRecording(client));
    for (int n = 0; n < 3; ++n) client.line().send(fillerLine("logged", n) + "\r\n");
    ASSERT_TRUE(client.screen().waitFor(fillerLine("logged", 2))) << client.screen().capture();
    ASSERT_GT(client.pid(), 0);

    ASSERT_EQ(::kill(client.pid(), signalNumber), 0);
    // Ended by the program itself, which closes its files, not by the signal.
    expectEndedWithTerminalRestored(client.screen(), "client status 1");

    const std::vector<std::string> records = splitCrLfLines(client.file("IRC.LOG"));
    ASSERT_EQ(records.size(), 4u) << client.file("IRC.LOG");
    EXPECT_EQ(records[0].rfind("Recording began: ", 0), 0u) << records[0];
    for (int n = 0; n < 3; ++n)
      EXPECT_EQ(records[static_cast<std::size_t>(n) + 1], fillerLine("logged", n));
    const std::string log = client.file("IRC.LOG");
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  }
}

TEST_F(FaultInjection, AnEndingSignalWhileDiallingEndsTheProgramAtOnce) {
  client_.start(ircrcText());
  ASSERT_TRUE(client_.line().waitForText("ATDT5551234\r")) << client_.line().received();
  ASSERT_TRUE(screen().waitFor("Dialing 5551234")) << screen().capture();
  ASSERT_GT(client_.pid(), 0);
  // The modem never answers: without the signal the dial stage would wait
  // its 45 seconds, far longer than the wait below.
  ASSERT_EQ(::kill(client_.pid(), SIGTERM), 0);
  expectEndedWithTerminalRestored(screen(), "client status 1");
  EXPECT_EQ(screen().capture().find("Unusable connection"), std::string::npos)
      << screen().capture();
}

}  // namespace
}  // namespace yarnwick::e2e
