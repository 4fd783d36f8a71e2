#pragma once
// The built yarnwick-node run as a process of its own, so that what the
// system sees of it (CPU time, memory, its pty link) can be measured.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/irc_server.h"
#include "support/poll_until.h"
#include "support/temp_directory.h"

namespace yarnwick::node::testing {

class NodeProcess {
 public:
  // errorFd: where the node's standard error goes instead of its log.
  explicit NodeProcess(std::vector<std::string> arguments, int errorFd = -1) {
    arguments.insert(arguments.begin(), std::string(YARNWICK_BINARY_DIR) + "/yarnwick-node");
    log_ = (dir_.path() / "node.log").string();
    pid_ = yarnwick::testing::spawnLogged(arguments, log_, "", errorFd);
    EXPECT_GT(pid_, 0);
  }
  ~NodeProcess() {
    if (pid_ > 0) yarnwick::testing::stopProcess(pid_);
  }
  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;

  int pid() const { return pid_; }
  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The rest of the first log line holding `lead`, once it is there.
  std::string logAfter(const std::string& lead) const {
    std::string found;
    yarnwick::testing::pollUntil(10, [&] {
      const std::string text = log();
      const std::size_t at = text.find(lead);
      if (at == std::string::npos || text.find('\n', at) == std::string::npos) return false;
      found = text.substr(at + lead.size(), text.find('\n', at) - at - lead.size());
      return true;
    });
    EXPECT_FALSE(found.empty()) << "no \"" << lead << "\" in the node's log: " << log();
    return found;
  }
  // Where --listen [ADDR:]0 ended up.
  int listeningPort() const {
    const std::string where = logAfter("listening on ");
    return where.empty() ? -1 : std::stoi(where.substr(where.rfind(':') + 1));
  }
  // Ends the node with SIGKILL: nothing of it runs to tidy up.
  void killHard() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void stop() {
    yarnwick::testing::stopProcess(pid_);
    pid_ = -1;
  }
  // Sends the signal; true when the node has ended within the seconds.
  bool endsWithin(int signal, double seconds) {
    ::kill(pid_, signal);
    const bool ended = yarnwick::testing::pollUntil(
        seconds, [&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
        std::chrono::milliseconds(10));
    if (ended) pid_ = -1;
    return ended;
  }

  // User and system time used so far, in clock ticks.
  long cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }
  // Resident memory in KiB, as the system counts it.
  long residentKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

 private:
  yarnwick::testing::TempDirectory dir_{"yarnwick-node"};
  std::string log_;
  int pid_ = -1;
};

}  // namespace yarnwick::node::testing
