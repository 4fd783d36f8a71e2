// The client at its edges in a real terminal: every way it ends leaves the
// terminal as it found it, the dial can always be left, outside text never
// runs as a shell command, nothing overprints on the normal screen, a
// configuration fault is told in words, and an 80x24 terminal works.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/chat_session.h"
#include "e2e/terminal_modes.h"
#include "support/poll_until.h"

namespace yarnwick::e2e {
namespace {

using testing::pollUntil;

struct EndingSignal {
  int number;
  const char* name;
};

// Those that end the program at once (the terminal is put back first) and
// those it ends on by itself, with the terminal restored.
const EndingSignal kEndingSignals[] = {
    {SIGQUIT, "QUIT"}, {SIGSEGV, "SEGV"}, {SIGABRT, "ABRT"}, {SIGBUS, "BUS"},
    {SIGFPE, "FPE"},   {SIGILL, "ILL"},   {SIGUSR1, "USR1"}, {SIGUSR2, "USR2"},
    {SIGALRM, "ALRM"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"},   {SIGINT, "INT"},
};

// Sends the signal to the running client and checks what it leaves.
void endBySignal(ClientRun& run, const EndingSignal& signal) {
  SCOPED_TRACE(signal.name);
  const int pid = run.terminal->programPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, signal.number), 0);
  ASSERT_TRUE(run.terminal->waitForProgramEnd()) << run.terminal->capture();
  EXPECT_TRUE(terminalRestored(run)) << run.terminal->capture();
  ASSERT_TRUE(run.terminal->waitForExit());
  EXPECT_EQ(run.terminal->exitStatus(), 128 + signal.number);
}

// A dial that nothing answers: the client waits on a pty of the test's.
TEST(EdgesInTerminal, EachEndingSignalWhileDiallingRestoresTheTerminal) {
  for (const EndingSignal& signal : kEndingSignals) {
    PtyLine line;
    ClientRun run =
        startClient(ircrcText(), {{"YARNWICK_COM1", line.slavePath()}}, "joe", 25, kRecordTerminal);
    ASSERT_TRUE(run.terminal->waitFor("Dialing 5551234")) << run.terminal->capture();
    endBySignal(run, signal);
  }
}

TEST(EdgesInTerminal, EachEndingSignalWhileConnectedRestoresTheTerminal) {
  if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "ngircd missing";
  std::unique_ptr<IrcServer> server = startSessionServer(ServerKind::Ngircd, {});
  int session = 0;
  for (const EndingSignal& signal : kEndingSignals) {
    const std::string nickname = "sig" + std::to_string(++session);
    ClientRun run = startClient(
        ircrcText(),
        {{"YARNWICK_NODE_OPTIONS", "--host irc=127.0.0.1:" + std::to_string(server->port())},
         {"IRCNICK", nickname}},
        "", 25, kRecordTerminal);
    ASSERT_TRUE(run.terminal->waitFor("*** End of", 15)) << run.terminal->capture();
    endBySignal(run, signal);
  }
}

// Keys typed while the program could not read them are dropped at its end
// and never reach the shell: here they wait while it is stopped, and a
// fatal signal ends it as soon as it runs again.
TEST(EdgesInTerminal, UnreadKeysNeverReachTheShell) {
  for (const EndingSignal& signal :
       {EndingSignal{SIGQUIT, "QUIT"}, EndingSignal{SIGTERM, "TERM"}}) {
    SCOPED_TRACE(signal.name);
    PtyLine line;
    ClientRun run = startClient(ircrcText(), {{"YARNWICK_COM1", line.slavePath()}}, "joe", 25,
                                "stty -icanon min 0 time 5; typed=$(dd bs=64 count=1 2>/dev/null); "
                                "stty icanon; echo \"typed:[$typed]\" > typed.txt");
    ASSERT_TRUE(run.terminal->waitFor("Dialing 5551234")) << run.terminal->capture();
    const int pid = run.terminal->programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    run.terminal->typeText("echo LEAKED");
    run.terminal->pressKey("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(pid, signal.number), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    const std::string typed = run.directory.file("typed.txt");
    ASSERT_TRUE(pollUntil(10, [&] { return std::filesystem::exists(typed); }))
        << run.terminal->capture();
    EXPECT_TRUE(pollUntil(2, [&] { return readTextFile(typed) == "typed:[]\n"; }))
        << readTextFile(typed);
  }
}

// SIGPIPE is ignored: the session goes on, and Ctrl-C still leaves the dial.
TEST(EdgesInTerminal, SigpipeIsIgnored) {
  PtyLine line;
  ClientRun run =
      startClient(ircrcText(), {{"YARNWICK_COM1", line.slavePath()}}, "joe", 25, kRecordTerminal);
  ASSERT_TRUE(run.terminal->waitFor("Dialing 5551234")) << run.terminal->capture();
  ASSERT_EQ(::kill(run.terminal->programPid(), SIGPIPE), 0);
  EXPECT_FALSE(run.terminal->waitForExit(1.0));
  run.terminal->pressKey("C-c");
  ASSERT_TRUE(run.terminal->waitForExit()) << run.terminal->capture();
  EXPECT_EQ(run.terminal->exitStatus(), 9);
}

long residentKilobytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The memory a dial flooded with bytes holds stays far below what an
// unbounded text would reach in the same time (hundreds of megabytes).
constexpr long kGenerousKilobytes = 64L * 1024;

void expectBoundedUntilLeft(ClientRun& run, const std::string& leaveKey) {
  const int pid = run.terminal->programPid();
  ASSERT_GT(pid, 0);
  long largest = 0;
  for (int i = 0; i < 15; ++i) {  // three seconds
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    largest = std::max(largest, residentKilobytes(pid));
  }
  EXPECT_GT(largest, 0);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory back for a while
  EXPECT_LT(largest, kGenerousKilobytes);
#endif
  run.terminal->pressKey(leaveKey);
  ASSERT_TRUE(run.terminal->waitForProgramEnd()) << run.terminal->capture();
  EXPECT_NE(run.terminal->capture().find("*** Dial abandoned: Aborting."), std::string::npos)
      << run.terminal->capture();
  EXPECT_TRUE(terminalRestored(run));
  ASSERT_TRUE(run.terminal->waitForExit());
  EXPECT_EQ(run.terminal->exitStatus(), 9);
}

TEST(EdgesInTerminal, ADialFromDevZeroStaysBoundedAndCtrlCLeavesIt) {
  ClientRun run =
      startClient(ircrcText(), {{"YARNWICK_COM1", "/dev/zero"}}, "joe", 25, kRecordTerminal);
  // The overflow notices that follow the dial can scroll its line away
  // within milliseconds; either shows that the dial is under way.
  ASSERT_TRUE(pollUntil(10, [&] {
    const std::string shown = run.terminal->capture();
    return shown.find("Dialing 5551234") != std::string::npos ||
           shown.find("*** Communications Buffer Overflow") != std::string::npos;
  })) << run.terminal->capture();
  expectBoundedUntilLeft(run, "C-c");
}

// A node that talks without end and never says CONNECT.
TEST(EdgesInTerminal, AnEndlessTalkerStaysBoundedAndAltQLeavesIt) {
  PtyLine line;
  ClientRun run =
      startClient(ircrcText(), {{"YARNWICK_COM1", line.slavePath()}}, "joe", 25, kRecordTerminal);
  ASSERT_TRUE(run.terminal->waitFor("Dialing 5551234")) << run.terminal->capture();
  std::atomic<bool> talking{true};
  std::thread talker([&] {
    const std::string text(64, 'x');
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (talking && std::chrono::steady_clock::now() < until) line.sendSome(text, 100);
  });
  expectBoundedUntilLeft(run, "M-q");
  talking = false;
  talker.join();
}

// A configuration fault is told in words once the program has ended.
TEST(EdgesInTerminal, ConfigurationFaultsAreReadableAfterTheEnd) {
  struct Case {
    std::string name;
    std::string port;
    std::string speed;
    std::string nodeOptions;
    std::string device;  // where port 1 leads; the embedded node when empty
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"bad speed", "1", "2401", "", "", "speed \"2401\" is not one of 75 110"},
      {"port 3", "3", "2400", "", "", "there is no port COM3, only COM1 and COM2"},
      {"bad node option", "1", "2400", "--bogus", "", "YARNWICK_NODE_OPTIONS: "},
      {"missing device", "1", "2400", "", "/dev/ttyNothere",
       "YARNWICK_COM1=/dev/ttyNothere: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ircrc = ircrcText();
    ircrc.replace(ircrc.find("\r\n1\r\n2400\r\n"), 11, "\r\n" + c.port + "\r\n" + c.speed + "\r\n");
    std::map<std::string, std::string> environment = {{"IRCNICK", "joe"}};
    if (!c.nodeOptions.empty()) environment["YARNWICK_NODE_OPTIONS"] = c.nodeOptions;
    if (!c.device.empty()) environment["YARNWICK_COM1"] = c.device;
    ClientRun run = startClient(ircrc, environment, "", 25, kRecordTerminal);
    ASSERT_TRUE(run.terminal->waitForProgramEnd(5)) << run.terminal->capture();
    EXPECT_TRUE(terminalRestored(run));
    const std::string screen = run.terminal->capture();
    EXPECT_NE(screen.find("*** Unusable connection: Aborting."), std::string::npos) << screen;
    EXPECT_NE(screen.find("*** COM" + c.port + " did not open: "), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.reason), std::string::npos) << screen;
    ASSERT_TRUE(run.terminal->waitForExit());
    EXPECT_EQ(run.terminal->exitStatus(), 3);
  }
}

TEST(EdgesInTerminal, HelpAndVersionAnswerWithoutATerminal) {
  const std::string binary = shellQuote(clientBinary());
  EXPECT_EQ(runCommand(binary + " --version </dev/null; echo status $?"),
            "yarnwick 1.00 (910621)\nstatus 0\n");
  const std::string help = runCommand(binary + " --help </dev/null 2>&1; echo status $?");
  EXPECT_EQ(help.rfind("Usage: yarnwick [NICKNAME]", 0), 0u) << help;
  EXPECT_TRUE(help.ends_with("\nstatus 0\n")) << help;
  EXPECT_EQ(help.find('\x1b'), std::string::npos) << "no terminal control in: " << help;
}

// A session on ngircd only: channel names such as these are its to allow.
class ShellEdges : public ChatSession {};

TEST_P(ShellEdges, OutsideTextInAShellCommandIsEchoedAndNeverRun) {
  const std::vector<std::string> channels = {
      "#$(touch${IFS}ran)",
      "#`touch${IFS}ran`",
      "#a;touch${IFS}ran;'\"",
  };
  for (const std::string& channel : channels) {
    SCOPED_TRACE(channel);
    ASSERT_TRUE(joins(channel));
    type("/exec echo channel is $+ and target $T");
    ASSERT_TRUE(sees("*** Press [Enter] to continue.")) << screen().capture();
    EXPECT_NE(screen().capture().find("channel is " + channel + " and target " + channel),
              std::string::npos)
        << screen().capture();
    screen().pressKey("Enter");
    ASSERT_TRUE(sees("Chn: ")) << screen().capture();
  }
  // A private partner of the user's naming, and the nickname.
  const std::string partner = "x$(touch${IFS}ran)`touch${IFS}ran`;touch${IFS}ran";
  type("/query " + partner);
  type("/exec echo partner $Q me $N");
  ASSERT_TRUE(sees("*** Press [Enter] to continue.")) << screen().capture();
  EXPECT_NE(screen().capture().find("partner " + partner + " me joe"), std::string::npos)
      << screen().capture();
  screen().pressKey("Enter");
  EXPECT_FALSE(std::filesystem::exists(client().directory.file("ran")));
}

TEST_P(ShellEdges, AShellCommandDoesNotInheritTheLogFile) {
  type("/log");
  ASSERT_TRUE(pollUntil(5, [&] { return !client().log().empty(); }));
  type("/exec ls -l /proc/self/fd/ >fds.txt");
  ASSERT_TRUE(sees("*** Press [Enter] to continue.")) << screen().capture();
  screen().pressKey("Enter");
  // The pane's terminal, the listing's own file and the directory it reads:
  // no line, no log, nothing else of the program's.
  const std::string fds = readTextFile(client().directory.file("fds.txt"));
  ASSERT_NE(fds.find("fds.txt"), std::string::npos) << fds;
  for (const char* kind : {"IRC.LOG", "socket", "pipe", "anon_inode", "/dev/ptmx"}) {
    EXPECT_EQ(fds.find(kind), std::string::npos) << kind << " is open:\n" << fds;
  }
}

// Each output, each prompt and the closing text begin a line of their own.
TEST_P(ShellEdges, ShellCommandsAndTheClosingTextNeverOverprint) {
  type("/exec echo first");
  ASSERT_TRUE(sees("*** Press [Enter] to continue.")) << screen().capture();
  screen().pressKey("Enter");
  ASSERT_TRUE(sees("Chn: ")) << screen().capture();
  type("/exec printf second");  // leaves the cursor behind its text
  ASSERT_TRUE(sees("*** Press [Enter] to continue.")) << screen().capture();
  const std::string shell = screen().capture();
  EXPECT_EQ(shell.find("first"), std::string::npos) << "not cleared:\n" << shell;
  EXPECT_EQ(screen().row(1), "second") << shell;
  EXPECT_EQ(screen().row(2), "") << shell;
  EXPECT_EQ(screen().row(3), "*** Press [Enter] to continue.") << shell;
  screen().pressKey("Enter");
  ASSERT_TRUE(sees("Chn: ")) << screen().capture();
  type("/quit");
  ASSERT_TRUE(screen().waitForProgramEnd()) << screen().capture();
  const std::string closing = screen().capture();
  EXPECT_EQ(screen().row(3), "*** Press [Enter] to continue.") << closing;
  EXPECT_EQ(screen().row(4), "IBM Yarnwick \u25A0\u25A0 Tolva 910621") << closing;
  EXPECT_EQ(screen().row(5).find("Serial IRC client"), 0u) << closing;
  ASSERT_TRUE(screen().waitForExit());
  EXPECT_EQ(screen().exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ShellEdges, ::testing::Values(ServerKind::Ngircd),
                         serverParameterName);

// A server with an operator who can end another user's connection.
std::unique_ptr<IrcServer> startServerWithOperator() {
  testing::ServerSettings settings;
  settings.operatorLogin = "boss:secret";
  auto server = std::make_unique<IrcServer>(ServerKind::Ngircd, settings);
  if (!server->running()) throw std::runtime_error("ngircd did not start: " + server->log());
  return server;
}

// The server's reason for ending the connection stays readable above the
// closing text once the program has ended.
TEST(EdgesInTerminal, AKillsReasonIsReadableAfterTheEnd) {
  if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "ngircd missing";
  if (::access("/usr/bin/ii", X_OK) != 0) GTEST_SKIP() << "ii missing";
  std::unique_ptr<IrcServer> server = startServerWithOperator();
  ClientRun run = startClient(
      ircrcText(),
      {{"YARNWICK_NODE_OPTIONS", "--host irc=127.0.0.1:" + std::to_string(server->port())},
       {"IRCNICK", "joe"}},
      "", 25, kRecordTerminal);
  ASSERT_TRUE(run.terminal->waitFor("*** End of", 15)) << run.terminal->capture();
  IiParticipant boss(server->port(), "boss", "The Boss");
  boss.command("/OPER boss secret");
  ASSERT_TRUE(boss.waitFor("", "Operator")) << boss.heard("");
  boss.command("/KILL joe :flooding the channel");
  ASSERT_TRUE(run.terminal->waitForProgramEnd(15)) << run.terminal->capture();
  const std::string after = run.terminal->capture();
  EXPECT_NE(after.find("flooding the channel"), std::string::npos) << after;
  EXPECT_NE(after.find(": Aborting."), std::string::npos) << after;
  EXPECT_LT(after.find("flooding the channel"), after.find(": Aborting.")) << after;
  ASSERT_TRUE(run.terminal->waitForExit());
  const int status = run.terminal->exitStatus();
  EXPECT_TRUE(status == 6 || status == 7) << status;  // lost carrier or connection closed
}

// The common terminal: a row short, the session page gives up its top row
// and keeps its status and input lines in view.
TEST(EdgesInTerminal, AnEightyByTwentyFourTerminalHoldsTheSession) {
  if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "ngircd missing";
  std::unique_ptr<IrcServer> server = startSessionServer(ServerKind::Ngircd, {});
  ClientRun run = startClient(
      ircrcText(),
      {{"YARNWICK_NODE_OPTIONS", "--host irc=127.0.0.1:" + std::to_string(server->port())},
       {"IRCNICK", "joe"}},
      "", 24);
  TmuxSession& screen = *run.terminal;
  ASSERT_TRUE(screen.waitFor("*** End of", 15)) << screen.capture();
  EXPECT_EQ(screen.capture().find("needs a terminal"), std::string::npos) << screen.capture();
  screen.typeText("/join #tiny");
  screen.pressKey("Enter");
  ASSERT_TRUE(screen.waitFor("*** joe has joined Channel #tiny")) << screen.capture();
  screen.typeText("hello small screen");
  EXPECT_TRUE(pollUntil(5, [&] { return screen.row(24) == "hello small screen+"; }))
      << screen.capture();
  screen.pressKey("Enter");
  ASSERT_TRUE(screen.waitFor(">> hello small screen")) << screen.capture();
  EXPECT_EQ(screen.row(23).find(" Yarnwick: joe"), 0u) << screen.capture();
  EXPECT_NE(screen.row(23).find("#tiny"), std::string::npos) << screen.capture();
  EXPECT_EQ(screen.row(24), "+") << screen.capture();
}

}  // namespace
}  // namespace yarnwick::e2e
