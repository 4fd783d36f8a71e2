#pragma once
// Reading and writing the far ends of the node's lines and sockets in
// tests, every wait bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "support/irc_server.h"

namespace yarnwick::node::testing {

using yarnwick::testing::connectLoopback;
using yarnwick::testing::freeLoopbackPort;

constexpr int kWaitMillis = 10000;

inline void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const ssize_t m = n < 0 && errno == ENOTSOCK ? ::write(fd, bytes.data(), bytes.size()) : n;
    if (m <= 0) {
      ADD_FAILURE() << "write failed: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(m));
  }
}

// Bytes arriving on one descriptor, gathered until what the test waits for.
class Receiver {
 public:
  explicit Receiver(int fd) : fd_(fd) {}

  // Everything up to and including the first `needle`, taken from what has
  // arrived; on time-out or end of stream a failure and what arrived.
  std::string until(std::string_view needle, int waitMillis = kWaitMillis) {
    if (!fill([&] { return buffer_.find(needle) != std::string::npos; }, waitMillis)) {
      ADD_FAILURE() << "waited for \"" << needle
                    << "\"; got: " << ::testing::PrintToString(buffer_);
      return std::exchange(buffer_, std::string());
    }
    const std::size_t end = buffer_.find(needle) + needle.size();
    std::string taken = buffer_.substr(0, end);
    buffer_.erase(0, end);
    return taken;
  }

  // The next whole line (CR LF removed) for which `wanted` holds; lines
  // before it are skipped.
  std::string lineWhere(const std::function<bool(const std::string&)>& wanted,
                        const std::string& what, int waitMillis = kWaitMillis) {
    std::string found;
    bool ok = fill(
        [&] {
          std::size_t end;
          while ((end = buffer_.find('\n')) != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            seen_ += line + "\n";
            if (wanted(line)) {
              found = line;
              return true;
            }
          }
          return false;
        },
        waitMillis);
    if (!ok) ADD_FAILURE() << "no line " << what << " among:\n" << seen_ << buffer_;
    return found;
  }

  std::string line(const std::string& exact, int waitMillis = kWaitMillis) {
    return lineWhere([&](const std::string& l) { return l == exact; }, "\"" + exact + "\"",
                     waitMillis);
  }

  // True when the stream ends within the wait.
  bool ends(int waitMillis = kWaitMillis) {
    return fill([] { return false; }, waitMillis) == false && closed_;
  }

  const std::string& pending() const { return buffer_; }
  // How many reads brought bytes so far: how many pieces the bytes came in.
  int reads() const { return reads_; }

 private:
  bool fill(const std::function<bool()>& done, int waitMillis) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMillis);
    while (!done()) {
      if (closed_) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) {
        closed_ = true;
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
      ++reads_;
    }
    return true;
  }

  int fd_;
  std::string buffer_;
  std::string seen_;
  bool closed_ = false;
  int reads_ = 0;
};

// Whether `text` matches `pattern`, in which '*' stands for any run of
// characters and everything else for itself.
inline bool globMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, starAt = std::string_view::npos, resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      t = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A listening socket on 127.0.0.1 with a port the system chose.
inline int listenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
  }
  port = ntohs(a.sin_port);
  return fd;
}

inline int acceptWithin(int listener, int waitMillis = kWaitMillis) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, waitMillis) != 1) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

}  // namespace yarnwick::node::testing
