#include "platform/posix_system.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/ascii_text.h"
#include "platform/error_numbers.h"

// POSIX leaves the declaration of environ to the program; the child is started with this same
// environment.
extern char** environ;

namespace yarnwick {
namespace {

// Keeps a wait's deadline within what the clock and poll() can represent.
constexpr double kLongestWait = 86400.0;

// Hooks may be left unset, and calling an empty std::function would throw.
void callHook(const std::function<void()>& hook) {
  if (hook) hook();
}

struct LocalNow {
  std::tm fields{};
  double fraction = 0;  // of the current second
};

// Both parts come from one clock reading, so the fraction belongs to the second in fields; two
// readings could straddle the end of a second.
LocalNow localNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  LocalNow result;
  ::localtime_r(&now.tv_sec, &result.fields);
  result.fraction = static_cast<double>(now.tv_nsec) / 1e9;
  return result;
}

// The format must hold exactly three int conversions, matching a, b and c in that order.
std::string twoDigitFields(const char* format, int a, int b, int c) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), format, a, b, c);
  return text.data();
}

// A failure to start: short of memory or processes (7), anything else (5).
int startFailure(int code) {
  return (code == ENOMEM || code == EAGAIN) ? error::kOutOfMemory : error::kIllegalFunctionCall;
}

// While the command runs, the terminal's interrupt and quit keys are the
// command's business and must not end the program.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &interrupt_);
    ::sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~InterruptsIgnored() {
    ::sigaction(SIGINT, &interrupt_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
};

// Starts interpreter -c commandLine with the signals a fresh program
// expects. Returns 0 or the errno of the failed start.
int spawnCommand(const std::string& interpreter, const std::string& commandLine, pid_t& child) {
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return ENOMEM;
  // Ignored signals stay ignored across exec, so without this reset the command would inherit
  // SIG_IGN from InterruptsIgnored and the interrupt key could not end it.
  sigset_t defaults;
  sigset_t nothingBlocked;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGINT);
  ::sigaddset(&defaults, SIGQUIT);
  ::sigaddset(&defaults, SIGPIPE);
  ::sigemptyset(&nothingBlocked);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setsigmask(&attributes, &nothingBlocked);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // argv takes pointers to writable char, so the strings are copied into locals that outlive the
  // call.
  std::string dashC = "-c";
  std::string line = commandLine;
  std::string name = interpreter;
  std::array<char*, 4> argv{name.data(), dashC.data(), line.data(), nullptr};
  // posix_spawn returns the error number itself instead of setting errno; child holds a process id
  // only when the result is 0.
  const int result =
      ::posix_spawn(&child, interpreter.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  return result;
}

void waitForChild(pid_t child, ThreadSleep* sleep) {
  // A descriptor that polls readable once the command has ended, slept on
  // like any other; the reaping is the same either way.
  const int ended = sleep != nullptr ? static_cast<int>(::syscall(SYS_pidfd_open, child, 0)) : -1;
  if (ended >= 0) {
    pollfd end{ended, POLLIN, 0};
    for (;;) {
      const int woken = sleep->poll(std::span<pollfd>(&end, 1), -1);
      if (woken > 0 || (woken < 0 && errno != EINTR)) break;
    }
    ::close(ended);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string commandTailOf(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  // With nothing but blanks the search gives npos, and the erase then empties the whole tail.
  tail.erase(0, tail.find_first_not_of(' '));
  return upperCase(tail);
}

PosixSystem::PosixSystem(const FaultRelay& faults, std::vector<std::string> arguments,
                         PosixSystemHooks hooks, std::string interpreter)
    : faults_(faults),
      arguments_(std::move(arguments)),
      hooks_(std::move(hooks)),
      interpreter_(std::move(interpreter)) {}

std::string PosixSystem::commandTail() {
  return commandTailOf(arguments_);
}

std::string PosixSystem::environment(std::string_view name) {
  // getenv needs a terminating NUL, which a view does not promise, hence the copy. An unset
  // variable reads the same as an empty one.
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? "" : value;
}

double PosixSystem::secondsSinceMidnight() {
  const LocalNow now = localNow();
  // For example, 01:02:03.5 gives 3600 + 120 + 3 + 0.5 = 3723.5.
  return now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec + now.fraction;
}

double PosixSystem::monotonicSeconds() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string PosixSystem::dateText() {
  const std::tm fields = localNow().fields;
  // tm_mon counts from 0 and tm_year from 1900, so 2 and 99 print as month 03 and year 1999.
  return twoDigitFields("%02d-%02d-%04d", fields.tm_mon + 1, fields.tm_mday, fields.tm_year + 1900);
}

std::string PosixSystem::timeText() {
  const std::tm fields = localNow().fields;
  return twoDigitFields("%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
}

void PosixSystem::runCommand(std::string_view commandLine) {
  callHook(hooks_.suspendTerminal);
  int failure = 0;
  {
    InterruptsIgnored interrupts;
    pid_t child = 0;
    failure = spawnCommand(interpreter_, std::string(commandLine), child);
    if (failure == 0) waitForChild(child, hooks_.threadSleep);
  }
  callHook(hooks_.resumeTerminal);
  if (failure != 0) faults_.raise(startFailure(failure));
}

bool PosixSystem::sleepOnce(int timeoutMs) {
  // A poll on no descriptors gives 0 or -1, so without the hook this never reports a wake.
  return hooks_.sleep ? hooks_.sleep(timeoutMs) : ::poll(nullptr, 0, timeoutMs) > 0;
}

void PosixSystem::waitForInput(double maxSeconds) {
  if (std::isinf(maxSeconds) && maxSeconds > 0) {
    // No time limit, so no timer: a sleep with a limit costs one even when
    // it never runs out.
    while (!sleepOnce(-1)) {
    }
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::clamp(maxSeconds, 0.0, kLongestWait)));
  // A sleep broken off by a signal that woke nothing goes on for the time left.
  for (;;) {
    // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and spin until the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    if (sleepOnce(timeout) || Clock::now() >= until) return;
  }
}

}  // namespace yarnwick
