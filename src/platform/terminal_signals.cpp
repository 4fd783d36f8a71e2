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
  termios savedModes{};
  bool modesSaved = false;
  std::array<char, 256> restoreBytes{};
  std::size_t restoreLength = 0;
  struct sigaction previousTerm {};
  struct sigaction previousHup {};
  struct sigaction previousWinch {};
};
HandlerState handlerState;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free atomics");

void wake() {
  const int fd = handlerState.writeEnd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
}

void leaveAtOnce(int signalNumber) {
  if (handlerState.modesSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &handlerState.savedModes);
  if (handlerState.restoreLength > 0) {
    [[maybe_unused]] ssize_t ignored =
        ::write(STDOUT_FILENO, handlerState.restoreBytes.data(), handlerState.restoreLength);
  }
  ::_exit(128 + signalNumber);
}

extern "C" void onTerminalSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGWINCH) {
    handlerState.resize.store(true);
  } else {
    int none = 0;
    if (!handlerState.terminateSignal.compare_exchange_strong(none, signalNumber)) {
      leaveAtOnce(signalNumber);
    }
  }
  wake();
  errno = savedErrno;
}

void installHandler(int signalNumber, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = onTerminalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signalNumber, &action, &previous);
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
  handlerState.modesSaved = ::tcgetattr(STDIN_FILENO, &handlerState.savedModes) == 0;
  handlerState.restoreLength = 0;
  terminateReported_ = false;
  installHandler(SIGTERM, handlerState.previousTerm);
  installHandler(SIGHUP, handlerState.previousHup);
  installHandler(SIGWINCH, handlerState.previousWinch);
  installed_ = true;
}

void TerminalSignals::uninstall() {
  if (!installed_) return;
  ::sigaction(SIGTERM, &handlerState.previousTerm, nullptr);
  ::sigaction(SIGHUP, &handlerState.previousHup, nullptr);
  ::sigaction(SIGWINCH, &handlerState.previousWinch, nullptr);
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
  // The terminate record stays set so that a second signal still finds the
  // first one pending; it is reported once.
  if (!terminateReported_) {
    received.terminateSignal = handlerState.terminateSignal.load();
    received.terminate = received.terminateSignal != 0;
    terminateReported_ = received.terminate;
  }
  return received;
}

}  // namespace yarnwick
