// The client in a real terminal, on a pty that the test answers as the
// modem and the terminal server would.
#include <gtest/gtest.h>

#include <string>

#include "e2e/client_fixture.h"
#include "support/irc_server.h"

namespace yarnwick::e2e {
namespace {

// The pane stays readable after its command has died (remain-on-exit), so the message is found
// even if the program ends before the first poll.
TEST(StartupInTerminal, MissingIrcrcLeavesTheMessageInTheShell) {
  ClientRun run = startClient("", {});
  EXPECT_TRUE(run.terminal->waitFor("*** IRCRC file not found: Aborting."))
      << run.terminal->capture();
  EXPECT_TRUE(run.terminal->waitForExit());
}

// The embedded node cannot reach the host (a loopback port nothing listens
// on); its reason stays readable below the fatal message once the program
// has ended.
TEST(StartupInTerminal, ARefusedHostLeavesTheNodesReasonInTheShell) {
  const int closedPort = testing::freeLoopbackPort();
  ClientRun run = startClient(
      ircrcText(), {{"YARNWICK_NODE_OPTIONS", "--host irc=127.0.0.1:" + std::to_string(closedPort)},
                    {"IRCNICK", "joe"}});
  // This waits for the program, not the pane: it returns while the shell sleeps its last second,
  // when the screen shows what the program left behind. Capturing earlier could catch the client's
  // own screen.
  ASSERT_TRUE(run.terminal->waitForProgramEnd(30)) << run.terminal->capture();
  const std::string screen = run.terminal->capture();
  const std::string message = "*** Unable to connect to server: Aborting.\n";
  const std::size_t at = screen.find(message);
  ASSERT_NE(at, std::string::npos) << screen;
  // The 38 characters are the whole reason with its line end, so it must start on the row right
  // below the message and have nothing after it. A screen that ends sooner compares unequal.
  EXPECT_EQ(screen.compare(at + message.size(), 38, "%Host unreachable: Connection refused\n"), 0)
      << screen;
  // The shell writes the status to a file before its final sleep, so once the pane is dead the
  // file is already there for exitStatus, which would give -1 without it.
  ASSERT_TRUE(run.terminal->waitForExit());
  EXPECT_EQ(run.terminal->exitStatus(), 5);
}

TEST(StartupInTerminal, DialsRegistersAndShowsTheStatusLine) {
  PtyLine line;
  ClientRun run = startClient(ircrcText(), {{"YARNWICK_COM1", line.slavePath()}}, "joe");
  // The test plays the far end one step at a time: each answer is sent only after the request it
  // belongs to has arrived, so a missing request stops the test here.
  ASSERT_TRUE(line.waitForText("ATDT5551234\r")) << line.received();
  ASSERT_TRUE(run.terminal->waitFor("Dialing 5551234")) << run.terminal->capture();
  EXPECT_NE(run.terminal->capture().find("IBM Yarnwick \u25A0\u25A0 Tolva 910621"),
            std::string::npos)
      << run.terminal->capture();

  line.send("\r\nCONNECT 2400\r\n");
  ASSERT_TRUE(run.terminal->waitFor("CONNECT 2400")) << run.terminal->capture();
  line.send("Tolva node\r\nWhich Host? ");
  ASSERT_TRUE(line.waitForText("telnet irc 6667\r")) << line.received();
  line.send("telnet irc 6667\r\nTrying... connect\r\n");
  ASSERT_TRUE(line.waitForText("nick JOE\r")) << line.received();
  // There is no wait here: the user line has to be in by the time the nick line is. The user line
  // keeps joe in lower case while the nick goes out as JOE.
  EXPECT_NE(line.received().find("user joe 1 1 Joe Smith\r"), std::string::npos);

  ASSERT_TRUE(run.terminal->waitFor(" Yarnwick: JOE")) << run.terminal->capture();
  EXPECT_EQ(run.terminal->row(25), "+");
  line.send(":srv 001 JOE :Welcome to IRC\r\n");
  ASSERT_TRUE(run.terminal->waitFor(":srv 001 JOE :Welcome to IRC")) << run.terminal->capture();

  run.terminal->pressKey("M-q");
  EXPECT_TRUE(line.waitForText("quit\r")) << line.received();
  EXPECT_TRUE(run.terminal->waitFor("IBM Yarnwick")) << run.terminal->capture();
  EXPECT_TRUE(run.terminal->waitForExit()) << run.terminal->capture();
}

}  // namespace
}  // namespace yarnwick::e2e
