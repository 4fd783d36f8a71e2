#pragma once
// The real client in tmux, started in a directory of its own with an ircrc.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/local_servers.h"
#include "e2e/tmux_session.h"

namespace yarnwick::e2e {

// The 20 lines of an ircrc; the host line is " irc" unless given.
std::string ircrcText(const std::string& hostLine = " irc", const std::string& logDirectory = ".");

// The session directory goes with the run, after its terminal.
struct ClientRun {
  ClientRun() = default;
  ~ClientRun();
  ClientRun(ClientRun&&) = default;
  ClientRun& operator=(ClientRun&&) = default;
  std::string directory;
  std::unique_ptr<TmuxSession> terminal;
  std::string log() const;  // IRC.LOG in the session directory, if any
};

// Starts build/yarnwick with the arguments in a fresh directory holding
// the given ircrc (none when empty) and the environment, in a window of the
// given rows. The shell command `afterwards` runs in the pane once the
// program has ended; the pane's status stays the program's.
ClientRun startClient(const std::string& ircrc,
                      const std::map<std::string, std::string>& environment,
                      const std::string& arguments = "", int rows = 25,
                      const std::string& afterwards = "");

std::string clientBinary();

// The lines of a text whose lines end in CR LF, without their ends; a last
// piece without one is a line too.
std::vector<std::string> splitCrLfLines(const std::string& text);

}  // namespace yarnwick::e2e
