#include "e2e/tmux_session.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "support/poll_until.h"

namespace yarnwick::e2e {

using testing::pollUntil;
namespace {

std::atomic<int> sessionCounter{0};

}  // namespace

std::string runCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    output.append(buffer.data(), n);
  return output;
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TmuxSession::TmuxSession(const std::string& command,
                         const std::map<std::string, std::string>& environment,
                         const std::string& workingDirectory, int columns, int rows)
    : socket_("yarnwick-e2e-" + std::to_string(::getpid()) + "-" +
              std::to_string(sessionCounter++)) {
  std::string envPrefix = "env";
  for (const auto& [name, value] : environment) envPrefix += " " + shellQuote(name + "=" + value);
  // The shell stays a second after the program ends: tmux drops what a pane
  // printed just before it died, and the text left in the shell is checked.
  const std::string inner = "cd " + shellQuote(workingDirectory) + " && " + envPrefix + " " +
                            command + "; status=$?; sleep 1; exit $status";
  // remain-on-exit is set before the window exists, so that the text a
  // short-lived program leaves behind stays readable.
  tmux("-f /dev/null start-server \\; set-option -g remain-on-exit on \\; new-session -d -x " +
       std::to_string(columns) + " -y " + std::to_string(rows) + " " + shellQuote(inner));
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
}

std::string TmuxSession::tmux(const std::string& arguments) const {
  return runCommand("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

std::string TmuxSession::capture() const {
  return tmux("capture-pane -p -N");
}

std::string TmuxSession::captureWithAttributes() const {
  return tmux("capture-pane -p -e -N");
}

std::string TmuxSession::row(int row) const {
  std::istringstream lines(capture());
  std::string line;
  for (int i = 1; i <= row && std::getline(lines, line); ++i) {
    if (i == row) {
      line.erase(line.find_last_not_of(' ') + 1);
      return line;
    }
  }
  return "";
}

bool TmuxSession::waitFor(const std::string& text, double seconds) const {
  return pollUntil(seconds, [&] { return capture().find(text) != std::string::npos; });
}

bool TmuxSession::exited() const {
  return tmux("display-message -p '#{pane_dead}'") == "1\n";
}

int TmuxSession::exitStatus() const {
  return std::atoi(tmux("display-message -p '#{pane_dead_status}'").c_str());
}

bool TmuxSession::waitForExit(double seconds) const {
  return pollUntil(seconds, [&] { return exited(); });
}

bool TmuxSession::waitForProgramEnd(double seconds) const {
  // The pane's shell runs the program and then sleep.
  const std::string shell = tmux("display-message -p '#{pane_pid}'");
  const std::string children = "/proc/" + std::to_string(std::atoi(shell.c_str())) + "/task/" +
                               std::to_string(std::atoi(shell.c_str())) + "/children";
  const auto inShell = [&] {
    std::ifstream list(children);
    for (int child = 0; list >> child;) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      if (comm >> name && name == "sleep") return true;
    }
    return exited();
  };
  return pollUntil(seconds, inShell);
}

void TmuxSession::typeText(const std::string& text) const {
  tmux("send-keys -l " + shellQuote(text));
}

void TmuxSession::pressKey(const std::string& keyName) const {
  tmux("send-keys " + keyName);
}

void TmuxSession::resize(int columns, int rows) const {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

}  // namespace yarnwick::e2e
