// yarnwick-node as users run it: one pty node serving client after client,
// and a terminal program typing at its modem and terminal server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/client_fixture.h"
#include "e2e/local_servers.h"
#include "e2e/tmux_session.h"
#include "support/poll_until.h"
#include "support/temp_directory.h"

namespace yarnwick::e2e {
namespace {

using testing::pollUntil;

// yarnwick-node --pty on a link of its own, serving the given IRC server.
class PtyNodeProgram {
 public:
  explicit PtyNodeProgram(int ircPort) : link_(directory_.file("com1")) {
    pid_ = spawnLogged({std::string(YARNWICK_BINARY_DIR) + "/yarnwick-node", "--pty", link_,
                        "--host", "irc=127.0.0.1:" + std::to_string(ircPort)},
                       directory_.file("node.log"));
    pollUntil(10, [&] { return std::filesystem::is_symlink(link_); });
  }
  ~PtyNodeProgram() {
    if (pid_ > 0) stopProcess(pid_);
  }
  const std::string& link() const { return link_; }
  // User and system time so far, in clock ticks.
  long cpuTicks() const {
    std::istringstream stat(readTextFile("/proc/" + std::to_string(pid_) + "/stat"));
    std::string all = stat.str();
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);
    }
    return ticks;
  }

 private:
  testing::TempDirectory directory_{"yarnwick-node"};
  std::string link_;
  int pid_ = -1;
};

TEST(NodeProgram, FiveClientsInTurnOnOnePtyNodeWhichSleepsBetweenCalls) {
  if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "no ngircd";
  auto server = startSessionServer(ServerKind::Ngircd, {});
  PtyNodeProgram node(server->port());
  ASSERT_TRUE(std::filesystem::is_symlink(node.link()));
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);

  for (int call = 1; call <= 5; ++call) {
    const std::string nick = "JOE" + std::to_string(call);
    ClientRun run = startClient(ircrcText(), {{"YARNWICK_COM1", node.link()}}, nick);
    ASSERT_TRUE(run.terminal->waitFor(" Yarnwick: " + nick, 20)) << run.terminal->capture();
    run.terminal->typeText("/join #pc");
    run.terminal->pressKey("Enter");
    ASSERT_TRUE(run.terminal->waitFor(nick + " has joined Channel #pc")) << run.terminal->capture();
    const std::string text = "hello from call " + std::to_string(call);
    run.terminal->typeText(text);
    run.terminal->pressKey("Enter");
    EXPECT_TRUE(run.terminal->waitFor(">> " + text)) << run.terminal->capture();
    run.terminal->pressKey("M-q");
    ASSERT_TRUE(run.terminal->waitForExit()) << run.terminal->capture();

    // Between calls the node waits for the next caller without using the
    // processor; a node that polls in a loop uses all of two seconds.
    const long before = node.cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(node.cpuTicks() - before, ticksPerSecond / 2) << "after call " << call;
  }
}

TEST(NodeProgram, ATerminalProgramTypesAtTheModemAndTheTerminalServer) {
  if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "no ngircd";
  auto server = startSessionServer(ServerKind::Ngircd, {});
  PtyNodeProgram node(server->port());
  const testing::TempDirectory directory("yarnwick-e2e");
  {
    TmuxSession picocom("picocom -b 2400 " + shellQuote(node.link()), {{"TERM", "xterm"}},
                        directory.path().string());
    // Keys typed before picocom has made its terminal raw would be cooked by
    // the pane (Enter turned into a line feed, which the modem ignores).
    ASSERT_TRUE(picocom.waitFor("Terminal ready")) << picocom.capture();
    auto type = [&](const std::string& text) {
      picocom.typeText(text);
      picocom.pressKey("Enter");
    };
    type("AT");
    ASSERT_TRUE(picocom.waitFor("OK")) << picocom.capture();
    picocom.typeText("ATX");
    picocom.pressKey("BSpace");
    type("I");
    ASSERT_TRUE(picocom.waitFor("Yarnwick node modem")) << picocom.capture();
    EXPECT_NE(picocom.capture().find("ATI\n"), std::string::npos) << picocom.capture();
    type("ATV0S7?");
    EXPECT_TRUE(picocom.waitFor("050")) << picocom.capture();
    type("ATV1DT5551234");
    ASSERT_TRUE(picocom.waitFor("Which Host?")) << picocom.capture();
    EXPECT_NE(picocom.capture().find("CONNECT 2400"), std::string::npos) << picocom.capture();
    type("help");
    EXPECT_TRUE(picocom.waitFor("irc 127.0.0.1:" + std::to_string(server->port())))
        << picocom.capture();
    type("irc");
    ASSERT_TRUE(picocom.waitFor("connect")) << picocom.capture();
    type("user pico 1 1 Pico Com");
    type("nick pico");
    EXPECT_TRUE(picocom.waitFor("Network pico!", 20)) << picocom.capture();
    picocom.pressKey("C-a");
    picocom.pressKey("C-x");
    EXPECT_TRUE(picocom.waitForExit()) << picocom.capture();
  }
}

}  // namespace
}  // namespace yarnwick::e2e
