#include "e2e/tmux_session.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "support/poll_until.h"

namespace yarnwick::e2e {

using testing::pollUntil;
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
                         const std::string& workingDirectory, int columns, int rows) {
  if (socketDirectory_.path().empty()) throw std::runtime_error("no directory for tmux");
  std::string envPrefix = "env";
  for (const auto& [name, value] : environment) {
    // Appended: GCC 12 takes a literal + a temporary string for an overlapping
    // copy once optimised (a false -Wrestrict).
    envPrefix.append(" ").append(shellQuote(name + "=" + value));
  }
  // The shell stays a second after the program ends: tmux drops what a pane
  // printed just before it died, and the text left in the shell is checked.
  // The status is written down too: tmux does not always keep it for a
  // pane that ends soon after it started.
  const std::string inner = "cd " + shellQuote(workingDirectory) + " && " + envPrefix + " " +
                            command + "; status=$?; echo $status >" + shellQuote(statusFile()) +
                            "; sleep 1; exit $status";
  // remain-on-exit is set before the window exists, so that the text a
  // short-lived program leaves behind stays readable.
  tmux("-f /dev/null start-server \\; set-option -g remain-on-exit on \\; new-session -d -x " +
       std::to_string(columns) + " -y " + std::to_string(rows) + " " + shellQuote(inner));
}

TmuxSession::~TmuxSession() {
  try {
    tmux("kill-server");
  } catch (const std::exception&) {
    // No shell could be started to end the server; a destructor can do no more.
  }
}

// Beside the socket, so that it goes with the session's directory.
std::string TmuxSession::statusFile() const {
  return socketDirectory_.file("status");
}

std::string TmuxSession::tmux(const std::string& arguments) const {
  return runCommand("tmux -S " + shellQuote(socketDirectory_.file("socket")) + " " + arguments +
                    " 2>/dev/null");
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
  std::string status;
  pollUntil(5, [&] {
    std::ifstream file(statusFile());
    return static_cast<bool>(file >> status);
  });
  return status.empty() ? -1 : std::atoi(status.c_str());
}

bool TmuxSession::waitForExit(double seconds) const {
  return pollUntil(seconds, [&] { return exited(); });
}

std::vector<int> TmuxSession::shellChildren() const {
  const int shell = std::atoi(tmux("display-message -p '#{pane_pid}'").c_str());
  std::ifstream list("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                     "/children");
  std::vector<int> children;
  for (int child = 0; list >> child;) children.push_back(child);
  return children;
}

namespace {

std::string commandName(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  comm >> name;
  return name;
}

}  // namespace

bool TmuxSession::waitForProgramEnd(double seconds) const {
  // The pane's shell runs the program and then sleep.
  const auto inShell = [&] {
    for (int child : shellChildren()) {
      if (commandName(child) == "sleep") return true;
    }
    return exited();
  };
  return pollUntil(seconds, inShell);
}

int TmuxSession::programPid(const std::string& name) const {
  // The program is the shell's child, or its grandchild through sh -c.
  for (int child : shellChildren()) {
    if (commandName(child) == name) return child;
    std::ifstream list("/proc/" + std::to_string(child) + "/task/" + std::to_string(child) +
                       "/children");
    for (int grandchild = 0; list >> grandchild;) {
      if (commandName(grandchild) == name) return grandchild;
    }
  }
  return 0;
}

std::string TmuxSession::show(const std::string& format) const {
  std::string text = tmux("display-message -p " + shellQuote(format));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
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
