#pragma once
// A real terminal for end-to-end tests: a private tmux server with one
// 80x25 window running a command. Every wait is bounded. The server's socket
// lives in a directory of its own that goes with the session, so that tests
// running at the same time never meet and none leaves a socket behind.
#include <map>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace yarnwick::e2e {

// Runs a shell command and returns its standard output.
std::string runCommand(const std::string& command);
// Quotes a text for the shell.
std::string shellQuote(const std::string& text);

class TmuxSession {
 public:
  TmuxSession(const std::string& command, const std::map<std::string, std::string>& environment,
              const std::string& workingDirectory, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string capture() const;                // the screen as text, one line per row
  std::string captureWithAttributes() const;  // the same with escape sequences for colours
  std::string row(int row) const;             // one row (1-based), trailing blanks removed
  // Polls the screen until it contains the text; false after the time limit.
  bool waitFor(const std::string& text, double seconds = 10.0) const;
  bool waitForExit(double seconds = 10.0) const;
  // Waits until the program has ended and its shell has the terminal again
  // (the shell keeps the pane a second longer): what the screen shows then
  // is what the program left in the shell.
  bool waitForProgramEnd(double seconds = 10.0) const;
  void typeText(const std::string& text) const;     // literal keys
  void pressKey(const std::string& keyName) const;  // tmux key names: Enter, PageUp, M-l ...
  void resize(int columns, int rows) const;         // the window, as a user would drag it
  bool exited() const;
  int exitStatus() const;  // the program's, -1 when it has not ended
  // A tmux format of the pane, such as #{alternate_on}, without its line end.
  std::string show(const std::string& format) const;
  // The process id of the named program the pane's shell runs (directly or
  // through sh -c), 0 when none runs.
  int programPid(const std::string& name = "yarnwick") const;

 private:
  std::string tmux(const std::string& arguments) const;
  std::vector<int> shellChildren() const;
  std::string statusFile() const;
  testing::TempDirectory socketDirectory_{"yarnwick-tmux"};
};

}  // namespace yarnwick::e2e
