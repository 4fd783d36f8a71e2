// Whole sessions: the real client in tmux, its embedded dial-up node, a
// real ngircd on 127.0.0.1 and a second participant on a socket.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/client_fixture.h"

namespace yarnwick::e2e {
namespace {

// The server is declared before the client run, so the client is destroyed first and its server is
// still there while it shuts down.
class SessionThroughNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so server_ is not used while null.
    if (!Ngircd::available()) GTEST_SKIP() << "ngircd is not installed";
    server_ = std::make_unique<Ngircd>(5);
    run_ = startClient(ircrcText(),
                       {{"YARNWICK_NODE_OPTIONS",
                         "--host irc=127.0.0.1:" + std::to_string(server_->port())},
                        {"IRCNICK", "joe"}});
    // 376 ends the server's message of the day, so each test body starts with a registered client;
    // a failure here stops the test before its body.
    ASSERT_TRUE(screen().waitFor(" 376 joe ", 20)) << screen().capture();
  }

  TmuxSession& screen() { return *run_.terminal; }

  std::unique_ptr<Ngircd> server_;
  ClientRun run_;
};

TEST_F(SessionThroughNode, RegistersAndAnswersPingsPastTheServerTimeout) {
  EXPECT_NE(screen().capture().find(" Yarnwick: joe"), std::string::npos) << screen().capture();
  // The server pings every 5 seconds and drops a client that does not answer.
  std::this_thread::sleep_for(std::chrono::seconds(14));
  // The 14 seconds span two ping intervals of 5. The server itself is then asked: it sends 311
  // only for a nickname that is still connected.
  IrcPeer bob(server_->port(), "bob");
  bob.send("WHOIS joe");
  EXPECT_TRUE(bob.waitForLine(" 311 bob joe ")) << bob.received() << screen().capture();
  EXPECT_EQ(screen().capture().find("Aborting"), std::string::npos) << screen().capture();
}

TEST_F(SessionThroughNode, JoinsAndChatsBothWays) {
  screen().typeText("/join #pc");
  screen().pressKey("Enter");
  ASSERT_TRUE(screen().waitFor("*** joe has joined Channel #pc")) << screen().capture();
  EXPECT_NE(screen().row(24).find("Chn: #pc"), std::string::npos) << screen().capture();

  // Bob connects after joe is in the channel, so his join is announced to joe.
  IrcPeer bob(server_->port(), "bob");
  bob.send("JOIN #pc");
  ASSERT_TRUE(screen().waitFor("*** bob has joined Channel #pc")) << screen().capture();
  bob.send("PRIVMSG #pc :hello there joe");
  ASSERT_TRUE(screen().waitFor("<#pc:bob> hello there joe")) << screen().capture();

  screen().typeText("hi bob, how are you");
  screen().pressKey("Enter");
  // Joe's line is checked at both ends: as received on bob's socket and as echoed on joe's own
  // screen.
  EXPECT_TRUE(bob.waitForLine("PRIVMSG #pc :hi bob, how are you")) << bob.received();
  EXPECT_TRUE(screen().waitFor(">> hi bob, how are you")) << screen().capture();
}

}  // namespace
}  // namespace yarnwick::e2e
