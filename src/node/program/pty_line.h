#pragma once
// The node's line as a pseudo-terminal: the caller opens the slave through
// a symbolic link; closing it is the caller hanging up, and opening it
// again is the next call. Between calls the master reports a hang-up
// without end, so the node waits for the next open of the slave instead.
#include <string>

namespace yarnwick::node {

class PtyLine {
 public:
  // Throws std::runtime_error when no pty can be had or linked. A link left
  // behind by an earlier node is replaced.
  explicit PtyLine(std::string linkPath);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  int fd() const { return master_; }
  const std::string& slavePath() const { return slave_; }
  // Sleeps until a caller holds the slave open; false when stopFd fired.
  bool awaitCaller(int stopFd) const;
  // The speed the caller set on its end of the line.
  int callerSpeed(int fallback) const;

 private:
  void openPty();
  void pointLinkAtSlave();
  bool slaveClosed() const;

  std::string link_;
  std::string slave_;
  int master_ = -1;
};

}  // namespace yarnwick::node
