#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace yarnwick {
namespace {

// A signal handler reaches nothing but static storage, so what it needs
// lives here rather than in the object; install() and uninstall() keep it.
struct HandlerState {
  std::atomic<int> writeEnd{-1};
  std::atomic<int> terminateSignal{0};  // 0 until SIGTERM or SIGHUP arrived
  std::atomic<bool> resize{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> stopsDeferred{false};
  termios savedModes{};
  bool modesSaved = false;
  std::array<char, 256> restoreBytes{};
  std::size_t restoreLength = 0;
};
HandlerState handlerState;

// Recorded and acted on by the program, which ends with the terminal
// restored; SIGWINCH only redraws and SIGTSTP stops the program once it has
// left the terminal to the shell.
constexpr std::array kRecordedSignals{SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP};
// Their default ends the program at once; the terminal is put back first.
constexpr std::array kFatalSignals{SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                   SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM,
                                   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
constexpr std::size_t kHandledCount = kRecordedSignals.size() + kFatalSignals.size() + 1;
// The handlers this one replaced, SIGPIPE's included, in install order.
std::array<struct sigaction, kHandledCount> previousActions{};

// A stack overflow raises SIGSEGV with no stack left to run its handler on.
alignas(16) std::array<char, std::size_t{64} * 1024> alternateStack{};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free atomics");

void wake() {
  const int fd = handlerState.writeEnd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
}

// Only async-signal-safe calls: the modes saved at start, unread keys
// dropped, the bytes that leave the full screen.
void restoreTerminal() {
  if (handlerState.modesSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &handlerState.savedModes);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  if (handlerState.restoreLength > 0) {
    [[maybe_unused]] ssize_t ignored =
        ::write(STDOUT_FILENO, handlerState.restoreBytes.data(), handlerState.restoreLength);
  }
}

void leaveAtOnce(int signalNumber) {
  restoreTerminal();
  ::_exit(128 + signalNumber);
}

// The handler was installed to run once (SA_RESETHAND): the signal raised
// again here meets its default action as soon as the handler returns, and
// a fault the program caused itself recurs at the same instruction.
extern "C" void onFatalSignal(int signalNumber) {
  restoreTerminal();
  ::raise(signalNumber);
}

// Async-signal-safe: the default action of SIGTSTP, raised while it is
// blocked (as in its own handler) or not.
void stopWithDefaultAction() {
  struct sigaction ours {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t stopOnly;
  sigset_t before;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  ::raise(SIGTSTP);
  // Delivered here when it was blocked; the program stops until SIGCONT.
  ::pthread_sigmask(SIG_UNBLOCK, &stopOnly, &before);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

extern "C" void onTerminalSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    handlerState.resize.store(true);
  } else if (signalNumber == SIGTSTP) {
    if (!handlerState.stopsDeferred.load()) {
      stopWithDefaultAction();
      errno = savedErrno;
      return;
    }
    handlerState.stop.store(true);
  } else {
    int none = 0;
    if (!handlerState.terminateSignal.compare_exchange_strong(none, signalNumber)) {
      leaveAtOnce(signalNumber);
    }
  }
  wake();
  errno = savedErrno;
}

void installHandler(int signalNumber, void (*handler)(int), int flags, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signalNumber, &action, &previous);
}

void installAlternateStack() {
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  ::sigaltstack(&stack, nullptr);
}

// Every handled signal with its handler and flags, in install order; the
// last is SIGPIPE, ignored.
template <typename Step>
void forEachHandled(Step step) {
  std::size_t i = 0;
  for (int signalNumber : kRecordedSignals) {
    step(signalNumber, onTerminalSignal, SA_RESTART, previousActions[i++]);
  }
  for (int signalNumber : kFatalSignals) {
    step(signalNumber, onFatalSignal, SA_RESETHAND | SA_ONSTACK, previousActions[i++]);
  }
  step(SIGPIPE, SIG_IGN, 0, previousActions[i]);
}

}  // namespace

TerminalSignals::~TerminalSignals() {
  uninstall();
}

void TerminalSignals::install() {
  if (installed_) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) ends[0] = ends[1] = -1;
  readEnd_ = ends[0];
  handlerState.writeEnd.store(ends[1]);
  handlerState.terminateSignal.store(0);
  handlerState.resize.store(false);
  handlerState.stop.store(false);
  handlerState.stopsDeferred.store(false);
  handlerState.modesSaved = ::tcgetattr(STDIN_FILENO, &handlerState.savedModes) == 0;
  handlerState.restoreLength = 0;
  terminateReported_ = false;
  installAlternateStack();
  forEachHandled(installHandler);
  installed_ = true;
}

void TerminalSignals::uninstall() {
  if (!installed_) return;
  forEachHandled([](int signalNumber, void (*)(int), int, struct sigaction& previous) {
    ::sigaction(signalNumber, &previous, nullptr);
  });
  const int writeEnd = handlerState.writeEnd.exchange(-1);
  if (writeEnd >= 0) ::close(writeEnd);
  if (readEnd_ >= 0) ::close(readEnd_);
  readEnd_ = -1;
  installed_ = false;
}

void TerminalSignals::setEmergencyRestore(std::string_view bytes) {
  const std::size_t length = std::min(bytes.size(), handlerState.restoreBytes.size() - 1);
  handlerState.restoreLength = 0;  // never half-written while a signal reads it
  std::memcpy(handlerState.restoreBytes.data(), bytes.data(), length);
  handlerState.restoreLength = length;
}

TerminalSignals::Received TerminalSignals::take() {
  if (readEnd_ >= 0) {
    char drain[64];
    for (int i = 0; i < 16 && ::read(readEnd_, drain, sizeof drain) > 0; ++i) {
    }
  }
  Received received;
  received.resize = handlerState.resize.exchange(false);
  received.stop = handlerState.stop.exchange(false);
  // The terminate record stays set so that a second signal still finds the
  // first one pending; it is reported once.
  if (!terminateReported_) {
    received.terminateSignal = handlerState.terminateSignal.load();
    received.terminate = received.terminateSignal != 0;
    terminateReported_ = received.terminate;
  }
  return received;
}

void TerminalSignals::setStopsDeferred(bool deferred) {
  handlerState.stopsDeferred.store(deferred);
}

void TerminalSignals::stopHere() {
  stopWithDefaultAction();
}

}  // namespace yarnwick
