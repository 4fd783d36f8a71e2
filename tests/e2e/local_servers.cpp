/*
 * Scratch files, server start-up and a pseudo-terminal for the end-to-end tests.
 * startSessionServer hands back a server only once it is running. PtyLine owns the master
 * descriptor from constructor to destructor, and its waits go through readUntil, which gathers
 * bytes in one growing buffer, so text seen by one wait still counts for the next.
 */
#include "e2e/local_servers.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace yarnwick::e2e {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Clamped at 0, because poll takes a negative timeout as a wait without end.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long>(0, left.count()));
}

// Appends what the descriptor delivers until the text is there or time is up.
bool readUntil(int fd, std::string& received, const std::string& text, double seconds) {
  const auto deadline = deadlineAfter(seconds);
  while (received.find(text) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of at most 100 ms; with no time left the timeout is 0, and poll still
    // reports bytes that are already there.
    if (::poll(&p, 1, std::min(millisecondsLeft(deadline), 100)) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // End of file or a read error, such as EIO once the slave side is closed, ends the wait
      // early.
      if (n <= 0) return received.find(text) != std::string::npos;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    if (Clock::now() >= deadline) return received.find(text) != std::string::npos;
  }
  return true;
}

}  // namespace

std::string makeTemporaryDirectory() {
  std::string pattern = "/tmp/yarnwick-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  ::chmod(pattern.c_str(), 0755);
  return pattern;
}

void removeTemporaryDirectory(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void writeTextFile(const std::string& path, const std::string& contents) {
  // The temporary stream is closed at the end of this statement, so the contents are written out
  // before the function returns.
  std::ofstream(path, std::ios::binary) << contents;
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<IrcServer> startSessionServer(ServerKind kind, int pingSeconds) {
  auto server =
      std::make_unique<IrcServer>(kind, testing::ServerSettings{.pingSeconds = pingSeconds});
  if (!server->running()) {
    // The log is copied into the message here, since the throw destroys the server.
    throw std::runtime_error(serverKindName(kind) + " did not start: " + server->log());
  }
  return server;
}

PtyLine::PtyLine() {
  // Close-on-exec, so that no program the test starts (tmux above all) keeps
  // the line open after the test hangs it up.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave can be opened only after grantpt and unlockpt.
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pty");
  }
  slavePath_ = ::ptsname(master_);
}

PtyLine::~PtyLine() {
  if (master_ >= 0) ::close(master_);
}

bool PtyLine::waitForText(const std::string& text, double seconds) {
  return readUntil(master_, received_, text, seconds);
}

void PtyLine::send(const std::string& bytes) {
  if (::write(master_, bytes.data(), bytes.size()) < 0) throw std::runtime_error("pty write");
}

bool PtyLine::sendSome(const std::string& bytes, int waitMs) {
  pollfd p{master_, POLLOUT, 0};
  // A hangup also makes poll return more than 0, so POLLOUT itself is checked.
  if (::poll(&p, 1, waitMs) <= 0 || (p.revents & POLLOUT) == 0) return false;
  // Little enough to fit whenever the line has any room, so it never blocks.
  const std::size_t size = std::min<std::size_t>(bytes.size(), 64);
  return ::write(master_, bytes.data(), size) > 0;
}

}  // namespace yarnwick::e2e
