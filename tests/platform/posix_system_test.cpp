/*
 * Drives PosixSystem against the real machine: command tail, environment, clocks, shell commands
 * and waiting for input. Faults go to a relay whose recorder keeps their numbers, and the hooks
 * given to the system are lambdas that append to vectors in the fixture, so a test can check order
 * and timeouts once the call is back. Since real processes, signals and sleeps are involved, lower
 * time bounds sit just under the expected value while upper ones are very loose, to tolerate a
 * busy machine.
 */
#include "platform/posix_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/reading_guest.h"
#include "support/recorded_faults.h"
#include "support/temp_directory.h"

namespace yarnwick {
namespace {

namespace fs = std::filesystem;
using testing::RecordedFaults;

TEST(CommandTail, ArgumentsJoinedWithoutLeadingBlanksInCapitals) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  // Arguments are joined with one blank each before the leading blanks go: two empty ones and
  // "ann" make "  ann", which becomes "ANN", while "joe" and an empty one keep the joining blank
  // as "JOE ".
  const Case cases[] = {
      {{}, ""},
      {{"joe"}, "JOE"},
      {{"joe", "smith"}, "JOE SMITH"},
      {{"  joe"}, "JOE"},
      {{"", "", "ann"}, "ANN"},
      {{"joe "}, "JOE "},  // trailing blanks are kept
      {{"joe", ""}, "JOE "},
      {{"   "}, ""},
      {{"m\x84ke_[1]z"}, "M\x84KE_[1]Z"},  // only a to z change
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandTailOf(c.arguments), c.tail);
  }
  RecordedFaults faults;
  PosixSystem system(faults.relay, {"  ann", "b"}, {});
  EXPECT_EQ(system.commandTail(), "ANN B");
}

TEST(PosixSystem, EnvironmentVariablesByExactName) {
  RecordedFaults faults;
  PosixSystem system(faults.relay, {}, {});
  // The process id keeps the name from meeting a variable that is already set, and its capitals
  // give the lower-case lookup below something to differ in.
  const std::string name = "YARNWICK_TEST_VARIABLE_" + std::to_string(::getpid());
  ASSERT_EQ(::setenv(name.c_str(), "Ann", 1), 0);
  EXPECT_EQ(system.environment(name), "Ann");
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(system.environment(lower), "");
  ::unsetenv(name.c_str());
  // An unset variable reads as empty text, just like a name in the wrong case.
  EXPECT_EQ(system.environment(name), "");
}

std::string localText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  ::localtime_r(&now, &fields);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), format, &fields);
  return text.data();
}

// True when the text has the shape, 9 standing for any digit.
bool hasShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// Reads fixed positions of HH:MM:SS, so "01:02:03" gives 3600 + 120 + 3 = 3723.
int secondsOf(const std::string& timeText) {
  return std::stoi(timeText.substr(0, 2)) * 3600 + std::stoi(timeText.substr(3, 2)) * 60 +
         std::stoi(timeText.substr(6, 2));
}

TEST(PosixSystem, DateTimeAndSecondsSinceMidnightFollowTheLocalClock) {
  RecordedFaults faults;
  PosixSystem system(faults.relay, {}, {});
  // The system's answers are taken between two readings of the local clock, so they must lie
  // between them however slowly the test runs.
  const std::string dateBefore = localText("%m-%d-%Y");
  const std::string timeBefore = localText("%H:%M:%S");
  const std::string date = system.dateText();
  const std::string time = system.timeText();
  const double seconds = system.secondsSinceMidnight();
  const std::string timeAfter = localText("%H:%M:%S");
  const std::string dateAfter = localText("%m-%d-%Y");
  // At midnight the seconds fall from 86399 back to 0, and the comparisons of order below would no
  // longer hold.
  if (dateBefore != dateAfter) GTEST_SKIP() << "midnight passed during the test";

  EXPECT_TRUE(hasShape(date, "99-99-9999")) << date;
  EXPECT_EQ(date, dateBefore);
  EXPECT_TRUE(hasShape(time, "99:99:99")) << time;
  EXPECT_GE(secondsOf(time), secondsOf(timeBefore));
  EXPECT_LE(secondsOf(time), secondsOf(timeAfter));
  EXPECT_GE(seconds, secondsOf(timeBefore));
  // The count may carry a fraction that the text cuts off: 3723.9 is still within "01:02:03",
  // hence the one second more.
  EXPECT_LT(seconds, secondsOf(timeAfter) + 1);
}

TEST(PosixSystem, TheMonotonicClockCountsSeconds) {
  RecordedFaults faults;
  PosixSystem system(faults.relay, {}, {});
  const double before = system.monotonicSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double passed = system.monotonicSeconds() - before;
  EXPECT_GE(passed, 0.049);
  // Also catches a clock counting in milliseconds, which would give about 50 here.
  EXPECT_LT(passed, 30.0);
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(directory_.empty()); }

  PosixSystemHooks recordingHooks() {
    PosixSystemHooks hooks;
    hooks.suspendTerminal = [this] { events_.emplace_back("suspend"); };
    hooks.resumeTerminal = [this] {
      // Looks for the output file at the moment of the call, which tells a resume after the
      // command from one that came too early.
      events_.push_back("resume" + std::string(fs::exists(output()) ? " after output" : ""));
    };
    return hooks;
  }
  fs::path output() const { return directory_ / "out.txt"; }
  // A file that was never made reads as empty text.
  std::string outputText() const {
    std::ifstream in(output());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testing::TempDirectory made_{"yarnwick-cmd"};
  // Bound to what made_ returns, so made_ has to be declared, and thus constructed, first.
  const fs::path& directory_ = made_.path();
  std::vector<std::string> events_;
  RecordedFaults faults_;
};

TEST_F(Commands, ACommandRunsThroughTheShellBetweenSuspendAndResume) {
  PosixSystem system(faults_.relay, {}, recordingHooks());
  // The sum comes out as 42 only if a shell expands it; the quotes keep a path with blanks in one
  // piece.
  system.runCommand(" echo ran $((6 * 7)) > '" + output().string() + "'; exit 3");
  EXPECT_EQ(outputText(), "ran 42\n");
  EXPECT_EQ(events_, (std::vector<std::string>{"suspend", "resume after output"}));
  EXPECT_TRUE(faults_.take().empty());  // the command's exit status is not looked at
}

TEST_F(Commands, AnInterpreterThatCannotStartRaises5AfterTheTerminalIsBack) {
  FaultRelay relay;
  std::vector<std::string> seenAtFault;
  relay.connect([&](int errorNumber) {
    // Copies the events as they stand when the fault is raised, so the number landing last proves
    // that the terminal was resumed before it.
    seenAtFault = events_;
    seenAtFault.push_back(std::to_string(errorNumber));
  });
  PosixSystem system(relay, {}, recordingHooks(), (directory_ / "no-such-shell").string());
  system.runCommand("echo x > '" + output().string() + "'");
  EXPECT_EQ(seenAtFault, (std::vector<std::string>{"suspend", "resume", "5"}));
}

// The far end of a local line shares the program's thread: it goes on
// being served while a command runs (and so keeps the IRC connection).
TEST_F(Commands, WhatSharesTheThreadIsServedWhileACommandRuns) {
  std::array<int, 2> pipeEnds{-1, -1};
  ASSERT_EQ(::pipe(pipeEnds.data()), 0);  // inherited by the command
  testing::ReadingGuest guest(pipeEnds[0]);
  ThreadSleep sleep;
  sleep.admit(guest);
  PosixSystemHooks hooks;
  hooks.threadSleep = &sleep;
  PosixSystem system(faults_.relay, {}, hooks);
  // The bytes are written at the start and the command then lingers. The guest is checked straight
  // after the return, so it must have read them while the command was still running.
  system.runCommand("printf during >&" + std::to_string(pipeEnds[1]) + "; sleep 0.3");
  EXPECT_EQ(guest.heard, "during");
  sleep.dismiss();
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// The terminal's interrupt reaches the command, not the program.
TEST_F(Commands, AnInterruptDuringTheCommandEndsTheCommandAndNotTheProgram) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  PosixSystem system(faults_.relay, {}, {});
  // The first signal goes to the shell's parent, which is this test program and must outlive it.
  // The second goes to the shell itself, which has to end before the echo; had it inherited an
  // ignored interrupt, it would go on and write the file.
  system.runCommand("kill -INT $PPID; kill -INT $$; echo survived > '" + output().string() + "'");
  EXPECT_FALSE(fs::exists(output()));  // the shell ended on the interrupt
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  // Whatever was done about the interrupt during the command must be undone afterwards.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_TRUE(faults_.take().empty());
}

class Waiting : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe2(pipe_.data(), O_CLOEXEC), 0); }
  void TearDown() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  // A sleep like the terminal's, on a pipe, noting the time it was given.
  PosixSystemHooks hooks() {
    PosixSystemHooks h;
    h.sleep = [this](int timeoutMs) {
      timeouts_.push_back(timeoutMs);
      pollfd wake{pipe_[0], POLLIN, 0};
      // A timeout (0) and a signal (-1) both come back as false, so the caller has to work out for
      // itself whether time is left.
      return ::poll(&wake, 1, timeoutMs) > 0;
    };
    return h;
  }
  static double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // With -1 in place, TearDown's closes do nothing harmful if the pipe could not be made.
  std::array<int, 2> pipe_{-1, -1};
  std::vector<int> timeouts_;
  RecordedFaults faults_;
};

TEST_F(Waiting, AWakeningEndsTheWaitAtOnce) {
  PosixSystem system(faults_.relay, {}, hooks());
  // Written before the wait begins; the byte stays in the pipe, so the first poll returns at once.
  ASSERT_EQ(::write(pipe_[1], "k", 1), 1);
  const auto start = std::chrono::steady_clock::now();
  system.waitForInput(60);
  EXPECT_LT(secondsSince(start), 30.0);
  ASSERT_EQ(timeouts_.size(), 1U);
  // 60 seconds reach the hook as milliseconds, less whatever passed before the sleep was asked
  // for.
  EXPECT_GT(timeouts_[0], 59000);
  EXPECT_LE(timeouts_[0], 60000);
}

// Has to exist although it is empty: by default SIGALRM ends the process, and an ignored signal
// would not interrupt poll.
void onAlarm(int) {}

// A SIGALRM 20 ms from now, caught by a handler that does nothing, so that
// it only breaks off a sleep; the handler and the timer are put back after.
class AlarmSoon {
 public:
  AlarmSoon() {
    struct sigaction handler {};
    handler.sa_handler = onAlarm;
    ::sigaction(SIGALRM, &handler, &previous_);
    itimerval timer{};
    // The interval stays zero, so the alarm fires once.
    timer.it_value.tv_usec = 20000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
  }
  // The timer is stopped before the old handler returns; the other way round, a late alarm could
  // meet the default action and end the test program.
  ~AlarmSoon() {
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous_, nullptr);
  }
  AlarmSoon(const AlarmSoon&) = delete;
  AlarmSoon& operator=(const AlarmSoon&) = delete;

 private:
  struct sigaction previous_ {};
};

TEST_F(Waiting, WithNothingToReadTheWaitLastsItsTimeThroughSignals) {
  PosixSystem system(faults_.relay, {}, hooks());
  double waited = 0;
  {
    const AlarmSoon alarm;
    const auto start = std::chrono::steady_clock::now();
    system.waitForInput(0.2);
    waited = secondsSince(start);
  }
  EXPECT_GE(waited, 0.19);
  EXPECT_LT(waited, 30.0);
  // Broken off by the alarm, the sleep went on for the time left.
  ASSERT_GE(timeouts_.size(), 2U);
  // The first sleep gets at most the full 200 ms; broken off after about 20, the next should get
  // roughly 180.
  EXPECT_LE(timeouts_.front(), 200);
  EXPECT_LT(timeouts_.back(), timeouts_.front());
}

// An endless wait arms no timer: each sleep is asked for no limit, and one
// broken off by a signal is asked again until something wakes it.
TEST_F(Waiting, AWaitWithoutLimitSleepsWithoutATimeLimit) {
  // The writer starts with SIGALRM blocked, so the alarm reaches the sleep.
  sigset_t alarmOnly;
  sigset_t before;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  ::pthread_sigmask(SIG_BLOCK, &alarmOnly, &before);
  // Timed from before the writer starts, which writes 150 ms later.
  const auto start = std::chrono::steady_clock::now();
  // A new thread inherits the signal mask, so SIGALRM stays blocked in the writer after this
  // thread restores its own mask below.
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    [[maybe_unused]] const ssize_t written = ::write(pipe_[1], "k", 1);
  });
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);

  PosixSystem system(faults_.relay, {}, hooks());
  double waited = 0;
  {
    const AlarmSoon alarm;
    system.waitForInput(std::numeric_limits<double>::infinity());
    waited = secondsSince(start);
  }
  // Joined before the checks, as destroying a thread that is still joinable terminates the
  // program.
  writer.join();
  EXPECT_GE(waited, 0.14);
  EXPECT_LT(waited, 30.0);
  // The alarm breaks the first sleep at about 20 ms and the byte ends the second at about 150; -1
  // is poll's value for no limit.
  EXPECT_EQ(timeouts_, (std::vector<int>{-1, -1}));
}

TEST_F(Waiting, WorksWithoutHooks) {
  PosixSystem system(faults_.relay, {}, {});
  const auto start = std::chrono::steady_clock::now();
  // With no sleep hook set, the system must still let the time pass by its own means, without a
  // fault.
  system.waitForInput(0.02);
  EXPECT_GE(secondsSince(start), 0.019);
  EXPECT_TRUE(faults_.take().empty());
}

}  // namespace
}  // namespace yarnwick
