#include "node/program/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/line_speed.h"
#include "node/program/node_options.h"

namespace yarnwick::node {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyLine::PtyLine(std::string linkPath) : link_(std::move(linkPath)) {
  struct stat existing {};
  if (lstat(link_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    errno = EEXIST;
    fail(link_);  // not a link: someone else's file
  }
  openPty();
  try {
    pointLinkAtSlave();
  } catch (const std::runtime_error&) {
    close(master_);
    throw;
  }
}

PtyLine::~PtyLine() {
  unlink(link_.c_str());
  if (master_ >= 0) close(master_);
}

void PtyLine::openPty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  const int opened = master_;
  std::array<char, 128> name{};
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name.data(), name.size()) != 0) {
    const int error = errno;
    master_ = -1;
    close(opened);
    errno = error;
    fail("pty");
  }
  slave_ = name.data();
  // A raw line until the caller sets its own modes: no echo, no line editing.
  termios modes{};
  if (tcgetattr(master_, &modes) == 0) {
    cfmakeraw(&modes);
    cfsetspeed(&modes, speedCode(kDefaultLineSpeed));
    tcsetattr(master_, TCSANOW, &modes);
  }
}

// The new link is made beside the old one and renamed over it in one step.
void PtyLine::pointLinkAtSlave() {
  const std::string fresh = link_ + ".new";
  unlink(fresh.c_str());
  if (symlink(slave_.c_str(), fresh.c_str()) != 0) fail("symlink " + fresh);
  if (rename(fresh.c_str(), link_.c_str()) != 0) {
    const int error = errno;
    unlink(fresh.c_str());
    errno = error;
    fail("rename " + link_);
  }
}

bool PtyLine::slaveClosed() const {
  pollfd master{master_, 0, 0};
  return poll(&master, 1, 0) == 1 && (master.revents & POLLHUP) != 0;
}

bool PtyLine::awaitCaller(int stopFd) const {
  const int opens = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (opens < 0) fail("inotify");
  const bool watched = inotify_add_watch(opens, slave_.c_str(), IN_OPEN) >= 0;
  bool stopped = false;
  // Looked at after the watch is set, so an open in between is not missed.
  // Bytes the last caller left unread are not the next caller's.
  if (watched && slaveClosed()) tcflush(master_, TCIOFLUSH);
  while (watched && slaveClosed()) {
    std::array<pollfd, 2> fds{{{opens, POLLIN, 0}, {stopFd, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      stopped = true;
      break;
    }
    std::array<char, 4096> events{};
    while (read(opens, events.data(), events.size()) > 0) {
    }
  }
  close(opens);
  if (!watched) fail("inotify " + slave_);
  return !stopped;
}

int PtyLine::callerSpeed(int fallback) const {
  termios modes{};
  if (tcgetattr(master_, &modes) != 0) return fallback;
  const int speed = bitsPerSecond(cfgetospeed(&modes));
  return speed > 0 ? speed : fallback;
}

}  // namespace yarnwick::node
