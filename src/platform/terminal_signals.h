#pragma once
// The signals the terminal front end answers: SIGTERM, SIGHUP and SIGINT
// (end the program with the terminal restored), SIGWINCH (the window
// changed size) and SIGTSTP (a stop sent from outside: the terminal is left
// to the shell while the program is stopped and taken back when it
// continues). The handlers only record the signal and write a byte into a
// pipe, which wakes whoever sleeps on the descriptor; the program acts on
// the record at its next key read. A handler of SIGTSTP in place before
// curses starts also keeps curses from installing its own, which would
// cost two calls to the system around every screen update. A second ending
// signal means the program did not end on the first (it is stuck where no
// key is read): the handler then puts the terminal back with the modes and
// bytes saved at start and leaves at once.
// Every other signal whose default ends the program (SIGQUIT, SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGUSR2, SIGALRM and the like)
// puts the terminal back the same way and then takes its default action,
// so a core dump still happens. SIGPIPE is ignored: a write to a line
// whose far end has gone fails and says so instead.
#include <string_view>

namespace yarnwick {

class TerminalSignals {
 public:
  struct Received {
    bool terminate = false;
    bool resize = false;
    bool stop = false;
    int terminateSignal = 0;
  };

  TerminalSignals() = default;
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Saves the terminal modes of standard input and installs the handlers.
  // Only one instance may be installed at a time.
  void install();
  // Puts the previous handlers back. Idempotent.
  void uninstall();
  bool installed() const { return installed_; }
  // Readable while a recorded signal has not been taken.
  int descriptor() const { return readEnd_; }
  // The bytes that restore the screen when the handler must leave at once
  // (leave the alternate screen, show the cursor, plain colours). Cut to 255.
  void setEmergencyRestore(std::string_view bytes);
  // The signals recorded since the last call; a terminating one is reported once.
  Received take();
  // Whether a stop waits for the program to leave the terminal first
  // (take() reports it, stopHere() then stops), or stops the program at
  // once, as while a shell command has the terminal: the command stops
  // with it, and the program does not read signals while it waits for it.
  void setStopsDeferred(bool deferred);
  // Stops the program as SIGTSTP does by default; returns once it continues.
  static void stopHere();

 private:
  bool installed_ = false;
  bool terminateReported_ = false;
  int readEnd_ = -1;
};

}  // namespace yarnwick
