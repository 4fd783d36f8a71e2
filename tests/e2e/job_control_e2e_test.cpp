// A stop sent from outside (kill -TSTP) with a shell that does job control:
// while the client is stopped the shell has a clean terminal, and when the
// shell brings it back the screen is as it was and keys are read again.
// Without job control (an orphaned process group) the stop is dropped and
// the session carries on.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/client_fixture.h"
#include "e2e/local_servers.h"
#include "e2e/terminal_modes.h"
#include "support/poll_until.h"

namespace yarnwick::e2e {
namespace {

using testing::pollUntil;

// The process state letter from /proc: S sleeping, T stopped.
char processState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

std::map<std::string, std::string> sessionEnvironment(const IrcServer& server,
                                                      const std::string& nickname) {
  return {{"YARNWICK_NODE_OPTIONS", "--host irc=127.0.0.1:" + std::to_string(server.port())},
          {"IRCNICK", nickname},
          {"TERM", "xterm-256color"},
          {"LANG", "C.UTF-8"}};
}

// The client under a shell with job control: once it stops, the shell
// notes the terminal's modes and brings it back to the foreground when the
// test creates the file "resume" (or after ten seconds).
ClientRun startUnderJobControl(const IrcServer& server) {
  ClientRun run;
  writeTextFile(run.directory.file("ircrc"), ircrcText());
  const std::string script = "set -m; " + shellQuote(clientBinary()) + "; " + kRecordTerminal +
                             "; i=0; while [ ! -e resume ] && [ $i -lt 200 ]; do sleep 0.05; "
                             "i=$((i+1)); done; fg";
  run.terminal = std::make_unique<TmuxSession>("sh -c " + shellQuote(script),
                                               sessionEnvironment(server, "jobs"),
                                               run.directory.path().string());
  return run;
}

// The screen less its status line, whose clock may move on meanwhile.
std::string screenWithoutStatusLine(const TmuxSession& terminal) {
  std::string rows;
  for (int row = 1; row <= 25; ++row) {
    if (row != 24) rows += terminal.row(row) + "\n";
  }
  return rows;
}

void typeAndSee(const TmuxSession& terminal, const std::string& text, const std::string& row25) {
  terminal.typeText(text);
  EXPECT_TRUE(pollUntil(10, [&] { return terminal.row(25).starts_with(row25); }))
      << terminal.capture();
}

// A session with "hello" typed into its input line, its screen noted.
class JobControlInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "ngircd missing";
    server_ = startSessionServer(ServerKind::Ngircd, {});
  }

  void startSession(bool jobControl) {
    run_ = jobControl ? startUnderJobControl(*server_)
                      : startClient(ircrcText(), sessionEnvironment(*server_, "nojobs"));
    ASSERT_TRUE(terminal().waitFor("*** End of", 15)) << terminal().capture();
    typeAndSee(terminal(), "hello", "hello");
    before_ = screenWithoutStatusLine(terminal());
    pid_ = terminal().programPid();
    ASSERT_GT(pid_, 0);
  }

  void endSession() {
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    EXPECT_TRUE(terminal().waitForExit(15)) << terminal().capture();
  }

  const TmuxSession& terminal() const { return *run_.terminal; }

  std::unique_ptr<IrcServer> server_;
  ClientRun run_;
  std::string before_;
  int pid_ = 0;
};

TEST_F(JobControlInTerminal, AStopLeavesTheShellACleanTerminalAndTheScreenComesBackWhole) {
  ASSERT_NO_FATAL_FAILURE(startSession(true));
  ASSERT_EQ(::kill(pid_, SIGTSTP), 0);
  const std::string modes = run_.directory.file("stty-after.txt");
  ASSERT_TRUE(pollUntil(10, [&] { return std::filesystem::exists(modes); }))
      << terminal().capture();
  EXPECT_EQ(processState(pid_), 'T');
  EXPECT_TRUE(pollUntil(5, [&] { return terminalRestored(run_); })) << terminalRestored(run_);

  writeTextFile(run_.directory.file("resume"), "");
  EXPECT_TRUE(pollUntil(10, [&] { return screenWithoutStatusLine(terminal()) == before_; }))
      << terminal().capture();
  EXPECT_EQ(terminal().show("#{alternate_on}"), "1");
  EXPECT_EQ(terminal().show("#{cursor_flag}"), "0");
  EXPECT_NE(terminal().row(24).find("jobs"), std::string::npos) << terminal().capture();
  typeAndSee(terminal(), " again", "hello again");
  endSession();
}

TEST_F(JobControlInTerminal, WithoutJobControlAStopIsDroppedAndTheSessionGoesOn) {
  ASSERT_NO_FATAL_FAILURE(startSession(false));
  ASSERT_EQ(::kill(pid_, SIGTSTP), 0);
  typeAndSee(terminal(), " still", "hello still");
  EXPECT_NE(processState(pid_), 'T');
  EXPECT_EQ(terminal().show("#{alternate_on}"), "1");
  EXPECT_EQ(terminal().row(1), before_.substr(0, before_.find('\n')));
  endSession();
}

}  // namespace
}  // namespace yarnwick::e2e
