#include "platform/curses_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <array>
#include <string>
#include <vector>

#include "platform/terminal_signals.h"
#include "platform/terminal_style.h"
#include "support/pseudo_terminal.h"
#include "support/reading_guest.h"
#include "support/scripted_platform.h"

namespace yarnwick::testing {
namespace {

struct Page {
  FaultRelay relay;
  ScriptClock clock;
  ScriptedKeyboard keyboard{clock};
  TextConsole console{relay, keyboard};

  void put(int row, int column, const std::string& text) {
    console.setWindow(1, 25);
    console.locate(row, column);
    console.print(text, false);
  }
};

TEST(CursesTerminalPageText, RowsAsUtf8WithoutTrailingBlanksOrRows) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> rows;  // written at column 1
    std::string text;
  };
  // Text in row 3 gives two bare newlines, then x; the 22 blank rows below it leave nothing. The
  // NUL case passes its length of 5, since a string made from the bare literal would end at the
  // first NUL.
  const std::vector<Case> cases = {
      {"an empty page is nothing", {}, ""},
      {"one row", {{1, "*** Bye"}}, "*** Bye\n"},
      {"empty rows before a text stay", {{3, "x"}}, "\n\nx\n"},
      {"empty rows between texts stay", {{1, "a"}, {4, "b"}}, "a\n\n\nb\n"},
      {"inner blanks stay, trailing ones go", {{1, "a  b    "}}, "a  b\n"},
      {"the last row counts", {{25, "end"}}, std::string(24, '\n') + "end\n"},
      {"glyphs, never raw bytes", {{1, "\x01\xB3\xDB caf\x82 \x1b[31m"}}, "☺│█ café ←[31m\n"},
      {"NUL shows as a blank and trails like one", {{1, std::string("a\0b\0\0", 5)}}, "a b\n"},
      {"a full row", {{2, std::string(80, '-')}}, "\n" + std::string(80, '-') + "\n"},
  };
  for (const Case& c : cases) {
    Page p;
    for (const auto& [row, text] : c.rows) p.put(row, 1, text);
    EXPECT_EQ(CursesTerminal::pageAsText(p.console, 0), c.text) << c.what;
  }
}

TEST(CursesTerminalPageText, ReadsTheAskedPage) {
  Page p;
  p.put(1, 1, "zero");
  p.console.selectPages(1, 1);
  p.put(2, 3, "one");
  EXPECT_EQ(CursesTerminal::pageAsText(p.console, 0), "zero\n");
  EXPECT_EQ(CursesTerminal::pageAsText(p.console, 1), "\n  one\n");
}

TEST(TerminalStyle, PcColoursMapToCursesColours) {
  // The PC counts blue as 1 and red as 4, curses the other way round, so the numbers cannot be
  // passed on as they are. 8 to 15 are the bright shades and give the same base colours.
  const short expected[] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(cursesColour(pc), expected[pc]) << "PC colour " << pc;
    EXPECT_EQ(cursesColour(pc + 8), expected[pc]) << "PC colour " << pc + 8;
  }
}

TEST(TerminalStyle, AttributesOnTerminalsWithAndWithoutColours) {
  struct Case {
    std::uint8_t attribute;
    int colours;
    CellStyle style;
  };
  // The high four bits are the background, the low four the foreground. 0x1E is bright yellow (14)
  // on blue (1): with 8 colours the brightness becomes bold, with 256 it becomes the colour plus
  // 8. Without colours both numbers are -1, a background other than black turns into reverse and a
  // bright foreground into bold.
  const Case cases[] = {
      {0x07, 8, {COLOR_WHITE, COLOR_BLACK, false, false}},
      {0x70, 8, {COLOR_BLACK, COLOR_WHITE, false, false}},
      {0x1E, 8, {COLOR_YELLOW, COLOR_BLUE, true, false}},
      {0x1E, 256, {COLOR_YELLOW + 8, COLOR_BLUE, false, false}},
      {0x4F, 16, {COLOR_WHITE + 8, COLOR_RED, false, false}},
      {0x0C, 8, {COLOR_RED, COLOR_BLACK, true, false}},
      {0x87, 16, {COLOR_WHITE, COLOR_BLACK + 8, false, false}},
      {0x87, 8, {COLOR_WHITE, COLOR_BLACK, false, false}},
      {0x07, 0, {-1, -1, false, false}},
      {0x70, 0, {-1, -1, false, true}},
      {0x0F, 0, {-1, -1, true, false}},
      {0x1F, 0, {-1, -1, true, true}},
  };
  for (const Case& c : cases) {
    const CellStyle got = styleForAttribute(c.attribute, c.colours);
    EXPECT_EQ(got, c.style) << "attribute " << int{c.attribute} << " on " << c.colours
                            << " colours: fg " << got.foreground << " bg " << got.background
                            << " bold " << got.bold << " reverse " << got.reverse;
  }
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// The child's side: its terminal is the pty's slave side, a guest of its
// sleeps answers on `guestEnd`, and it prints enough lines, a frame each,
// to fill a terminal that is not read many times over. Exits 0 once all
// went out.
[[noreturn]] void printManyFramesOnTheSlaveSide(const std::string& slavePath, int guestEnd) {
  ::alarm(30);  // bounds the child should the test fail to end it
  ::setsid();
  const int slave = ::open(slavePath.c_str(), O_RDWR);
  if (slave < 0 || ::dup2(slave, STDIN_FILENO) < 0 || ::dup2(slave, STDOUT_FILENO) < 0) ::_exit(2);
  ::setenv("TERM", "xterm", 1);
  ThreadSleep sleep;
  ReadingGuest guest(guestEnd, "served");
  sleep.admit(guest);
  FaultRelay relay;
  CursesTerminal terminal(sleep);
  TextConsole console(relay, terminal);
  terminal.start();
  terminal.attach(console);
  for (int line = 0; line < 1000; ++line) {
    console.print(std::string(60, '=') + " frame " + std::to_string(line), true);
    terminal.flush();
  }
  terminal.stop();
  ::_exit(0);
}

// A terminal that stops taking frames (a remote session that stalls) holds
// the frame, not the thread: what shares the thread is served while the
// frame waits, and every frame arrives once the terminal reads again.
TEST(CursesTerminalFrames, AFrameTheTerminalDoesNotTakeWaitsInASleepThatServesTheGuest) {
  Pty pty;  // its master is not read until the guest has answered
  int guestLine[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, guestLine), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(guestLine[0]);
    printManyFramesOnTheSlaveSide(pty.slavePath(), guestLine[1]);
  }
  ::close(guestLine[1]);
  ASSERT_EQ(::write(guestLine[0], "?", 1), 1);
  pollfd answer{guestLine[0], POLLIN, 0};
  const bool served = ::poll(&answer, 1, 10000) == 1;
  EXPECT_TRUE(served) << "the guest was not served while the terminal took nothing";
  std::array<char, 16> heard{};
  const ssize_t count = served ? ::read(guestLine[0], heard.data(), heard.size()) : 0;
  EXPECT_EQ(std::string(heard.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
            "served");

  // The terminal reads again: everything the child printed comes out, to
  // the end of what it wrote before it exited.
  std::string shown;
  for (int i = 0; i < 1000; ++i) {
    pollfd output{pty.master(), POLLIN, 0};
    if (::poll(&output, 1, 10) != 1) continue;
    std::array<char, 65536> block{};
    const ssize_t n = ::read(pty.master(), block.data(), block.size());
    if (n <= 0) break;  // the child's side closed, and all of it was read
    shown.append(block.data(), static_cast<std::size_t>(n));
  }
  int status = -1;
  for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
  if (status == -1) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(guestLine[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_NE(shown.find("frame 999"), std::string::npos) << shown.size() << " bytes shown";
}

TEST(TerminalSignals, RecordsAndWakesWithoutActing) {
  TerminalSignals signals;
  signals.install();
  ASSERT_GE(signals.descriptor(), 0);
  EXPECT_FALSE(readable(signals.descriptor()));
  ::raise(SIGWINCH);
  EXPECT_TRUE(readable(signals.descriptor()));
  TerminalSignals::Received first = signals.take();
  EXPECT_TRUE(first.resize);
  EXPECT_FALSE(first.terminate);
  // take also empties the descriptor; left readable, it would wake the program again for a signal
  // already reported.
  EXPECT_FALSE(readable(signals.descriptor()));
  ::raise(SIGTERM);  // recorded, so the test goes on
  TerminalSignals::Received second = signals.take();
  EXPECT_TRUE(second.terminate);
  EXPECT_EQ(second.terminateSignal, SIGTERM);
  EXPECT_FALSE(second.resize);
  EXPECT_FALSE(signals.take().terminate);  // reported once
  signals.uninstall();
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// How a child that raised SIGTSTP fared: stopped (and then continued by
// the test), and its exit status, which reports what it saw.
struct StopOutcome {
  bool stopped = false;
  // Stays -1 when the child did not exit by itself within the time allowed.
  int exitStatus = -1;
};

// Runs the child in a process group of its own, which a stop is not
// dropped in, and continues it once it stopped. Bounded to five seconds.
template <typename Child>
StopOutcome runStoppingChild(Child child) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::_exit(child());
  }
  StopOutcome outcome;
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    // WUNTRACED reports a stopped child as well as an ended one, and WNOHANG returns at once so
    // that the loop can keep its time limit.
    const pid_t seen = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (seen == pid && WIFSTOPPED(status)) {
      outcome.stopped = WSTOPSIG(status) == SIGTSTP;
      ::kill(pid, SIGCONT);
    } else if (seen == pid && WIFEXITED(status)) {
      outcome.exitStatus = WEXITSTATUS(status);
      return outcome;
    }
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return outcome;
}

bool ownStopHandlerInPlace() {
  struct sigaction now {};
  ::sigaction(SIGTSTP, nullptr, &now);
  return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

TEST(TerminalSignals, AStopWaitsForTheProgramOrStopsAtOnce) {
  // Exit status 0: the handler is back after the stop; 3: it is not;
  // 4: a deferred stop was not recorded.
  const StopOutcome deferred = runStoppingChild([] {
    TerminalSignals signals;
    signals.install();
    signals.setStopsDeferred(true);
    ::raise(SIGTSTP);  // recorded only: the child runs on
    pollfd woken{signals.descriptor(), POLLIN, 0};
    if (::poll(&woken, 1, 0) != 1 || !signals.take().stop) return 4;
    TerminalSignals::stopHere();
    return ownStopHandlerInPlace() ? 0 : 3;
  });
  EXPECT_TRUE(deferred.stopped);
  EXPECT_EQ(deferred.exitStatus, 0);

  const StopOutcome atOnce = runStoppingChild([] {
    TerminalSignals signals;
    signals.install();
    signals.setStopsDeferred(false);
    ::raise(SIGTSTP);  // stops inside the handler
    // A stop already carried out in the handler must not be reported as well, or a program acting
    // on it would stop a second time.
    if (signals.take().stop) return 4;
    return ownStopHandlerInPlace() ? 0 : 3;
  });
  EXPECT_TRUE(atOnce.stopped);
  EXPECT_EQ(atOnce.exitStatus, 0);
}

TEST(TerminalSignals, UninstallPutsTheStopActionBack) {
  struct sigaction before {};
  ::sigaction(SIGTSTP, nullptr, &before);
  TerminalSignals signals;
  signals.install();
  EXPECT_TRUE(ownStopHandlerInPlace());
  signals.uninstall();
  struct sigaction now {};
  ::sigaction(SIGTSTP, nullptr, &now);
  // Compared with the action found before, not with SIG_DFL, since the test may be started with
  // SIGTSTP ignored.
  EXPECT_EQ(now.sa_handler, before.sa_handler);
}

TEST(TerminalSignalsDeathTest, SecondTerminationLeavesAtOnceWithTheRestoreBytes) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must share the file
  char path[] = "/tmp/yarnwick-restore-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  // The child's stdout is the temporary file. SIGHUP is the first termination and lets it run on;
  // SIGTERM is the second and must end it with 128 + 15 = 143. The pattern ^$ wants stderr empty,
  // so reaching the fputs fails the test.
  EXPECT_EXIT(
      {
        ::dup2(fd, STDOUT_FILENO);
        TerminalSignals signals;
        signals.install();
        signals.setEmergencyRestore("RESTORED");
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        std::fputs("still running", stderr);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "^$");
  // Reading from offset 0 by pread is needed because the child shares the file offset, which its
  // writing moved on.
  char written[32] = {};
  const ssize_t count = ::pread(fd, written, sizeof written - 1, 0);
  ::close(fd);
  ::unlink(path);
  EXPECT_EQ(std::string(written, count > 0 ? static_cast<std::size_t>(count) : 0), "RESTORED");
}

}  // namespace
}  // namespace yarnwick::testing
