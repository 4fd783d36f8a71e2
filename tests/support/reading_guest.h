#pragma once
// A guest of the thread's sleeps for tests: it watches one descriptor,
// takes in whatever arrives there, and answers each arrival with a reply
// of its own on the same descriptor, as the far end of a line would.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial_port.h"

namespace yarnwick::testing {

class ReadingGuest : public LocalFarEnd {
 public:
  explicit ReadingGuest(int fd, std::string reply = "", int dueEveryMs = -1)
      : fd_(fd), reply_(std::move(reply)), dueEveryMs_(dueEveryMs) {}
  ~ReadingGuest() override {
    if (ownsFd) ::close(fd_);
  }
  ReadingGuest(const ReadingGuest&) = delete;
  ReadingGuest& operator=(const ReadingGuest&) = delete;

  int prepare(std::vector<pollfd>& fds) override {
    ++prepared;
    fds.push_back({fd_, POLLIN, 0});
    return dueEveryMs_;
  }
  void serve(std::span<const pollfd> fds) override {
    if (fds.empty() || (fds[0].revents & POLLIN) == 0) return;
    std::array<char, 65536> block{};
    const ssize_t n = ::read(fd_, block.data(), block.size());
    if (n <= 0) return;
    heard.append(block.data(), static_cast<std::size_t>(n));
    if (!reply_.empty()) {
      [[maybe_unused]] const ssize_t written = ::write(fd_, reply_.data(), reply_.size());
    }
  }

  std::string heard;
  int prepared = 0;
  bool ownsFd = false;  // as the far end of a port's local line is

 private:
  int fd_;
  std::string reply_;
  int dueEveryMs_;
};

}  // namespace yarnwick::testing
