#pragma once
// yarnwick-node on a pty, run on a thread of the test, and the caller's end
// of that line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "node/program/node_options.h"
#include "node/program/node_service.h"
#include "support/temp_directory.h"

namespace yarnwick::node::testing {

// yarnwick-node --pty LINK --host irc=127.0.0.1:PORT, run on a thread.
class PtyNode {
 public:
  explicit PtyNode(int ircPort, std::vector<std::string> extra = {}) {
    link_ = (dir_.path() / "com1").string();
    std::vector<std::string> words{"--pty", link_, "--host",
                                   "irc=127.0.0.1:" + std::to_string(ircPort)};
    words.insert(words.end(), extra.begin(), extra.end());
    options_ = parseNodeOptions(words);
    settleSecrets(options_);  // as yarnwick-node does before it takes callers
    EXPECT_EQ(pipe(stop_), 0);
    std::promise<void> ready;
    auto isReady = ready.get_future();
    worker_ = std::thread([this, &ready] {
      try {
        servePty(options_, stop_[0], [&](const std::string&) { ready.set_value(); });
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the node on a pty: " << e.what();
      }
    });
    EXPECT_EQ(isReady.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  ~PtyNode() {
    [[maybe_unused]] const ssize_t n = write(stop_[1], "x", 1);
    worker_.join();
    close(stop_[0]);
    close(stop_[1]);
  }
  const std::string& link() const { return link_; }

 private:
  yarnwick::testing::TempDirectory dir_{"yarnwick-line"};
  std::string link_;
  NodeOptions options_;
  int stop_[2] = {-1, -1};
  std::thread worker_;
};

// The caller's end of the line, opened and set up as the client's serial
// layer does: raw, at the given speed.
inline int openLine(const std::string& link, speed_t speed = B19200) {
  const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << link;
  termios modes{};
  tcgetattr(fd, &modes);
  cfmakeraw(&modes);
  cfsetspeed(&modes, speed);
  tcsetattr(fd, TCSANOW, &modes);
  return fd;
}

}  // namespace yarnwick::node::testing
