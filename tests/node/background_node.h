#pragma once
// The embedded node served on a thread of the test's own, the way the
// client serves it in its sleeps (prepare, wait, serve), so that a test can
// play the caller with blocking reads. Destroyed, the thread stops first
// and the node then ends its call as it does inside the client.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "node/program/embedded_node.h"

namespace yarnwick::node::testing {

class BackgroundNode {
 public:
  // Options that cannot be read throw here, before any thread starts.
  BackgroundNode(int lineFd, int bitsPerSecond, const std::string& options)
      : node_(std::make_unique<EmbeddedNode>(lineFd, bitsPerSecond, options)),
        stop_(eventfd(0, EFD_CLOEXEC)),
        worker_([this] { serve(); }) {}
  ~BackgroundNode() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
    worker_.join();
    node_.reset();
    close(stop_);
  }
  BackgroundNode(const BackgroundNode&) = delete;
  BackgroundNode& operator=(const BackgroundNode&) = delete;

 private:
  void serve() {
    for (;;) {
      const Millis now = steadyMillis();
      const std::optional<CallWait> wait = node_->prepare(now);
      std::array<pollfd, 3> fds{pollfd{-1, 0, 0}, pollfd{-1, 0, 0}, pollfd{stop_, POLLIN, 0}};
      if (wait) {
        fds[0] = wait->line;
        fds[1] = wait->server;
      }
      if (poll(fds.data(), fds.size(), wait ? pollTimeout(wait->deadline, now) : -1) < 0) continue;
      if (fds[2].revents != 0) return;
      if (wait) node_->serve(fds[0].revents, fds[1].revents);
    }
  }

  std::unique_ptr<EmbeddedNode> node_;
  int stop_;
  std::thread worker_;
};

}  // namespace yarnwick::node::testing
