/*
 * Offers a pseudo-terminal under a symbolic link, so that a program can open it as it would a
 * serial port. The constructor opens the master, makes the line raw and points the link at the
 * slave; the destructor removes the link and closes the master. In between, awaitCaller watches
 * the master for someone holding the slave, and callerSpeed reads the speed from the line's modes.
 */
#include "node/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/line_speed.h"
#include "node/node_options.h"

namespace yarnwick::node {
namespace {

constexpr int kCallerPollMillis = 100;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyLine::PtyLine(std::string linkPath) : link_(std::move(linkPath)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("pty");
  std::array<char, 128> name{};
  if (ptsname_r(master_, name.data(), name.size()) != 0) fail("ptsname");
  slave_ = name.data();
  // A raw line until the caller sets its own modes: no echo, no line editing.
  termios modes{};
  if (tcgetattr(master_, &modes) == 0) {
    cfmakeraw(&modes);
    cfsetspeed(&modes, speedCode(kDefaultLineSpeed));
    tcsetattr(master_, TCSANOW, &modes);
  }
  struct stat existing {};
  // lstat looks at the link itself, so a dangling one is replaced too; a regular file at this path
  // stays and makes symlink fail.
  if (lstat(link_.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) unlink(link_.c_str());
  if (symlink(slave_.c_str(), link_.c_str()) != 0) {
    close(master_);
    fail("symlink " + link_);
  }
}

PtyLine::~PtyLine() {
  unlink(link_.c_str());
  close(master_);
}

bool PtyLine::awaitCaller(int stopFd) const {
  while (true) {
    std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {stopFd, POLLIN, 0}}};
    poll(fds.data(), fds.size(), kCallerPollMillis);
    // Tested before the hang-up, so a stop wins over a caller present at the same moment.
    if (fds[1].revents & POLLIN) return false;
    // The master reports a hang-up for as long as no one holds the slave.
    if (!(fds[0].revents & POLLHUP)) return true;
  }
}

int PtyLine::callerSpeed(int fallback) const {
  termios modes{};
  if (tcgetattr(master_, &modes) != 0) return fallback;
  const int speed = bitsPerSecond(cfgetospeed(&modes));
  return speed > 0 ? speed : fallback;
}

}  // namespace yarnwick::node
