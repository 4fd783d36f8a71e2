#include "app/embedded_node_far_end.h"

#include <stdexcept>

#include "node/program/embedded_node.h"

namespace yarnwick {
namespace {

// The node as the guest of the client's sleeps: the line's and the
// server's entries of its wait go beside the client's own.
class EmbeddedNodeFarEnd : public LocalFarEnd {
 public:
  EmbeddedNodeFarEnd(int lineFd, int bitsPerSecond, const std::string& options)
      : node_(lineFd, bitsPerSecond, options) {}

  int prepare(std::vector<pollfd>& fds) override {
    const node::Millis now = node::steadyMillis();
    const std::optional<node::CallWait> wait = node_.prepare(now);
    watching_ = wait.has_value();
    if (!watching_) return -1;  // the call has ended: nothing more to do
    fds.push_back(wait->line);
    fds.push_back(wait->server);
    return node::pollTimeout(wait->deadline, now);
  }

  void serve(std::span<const pollfd> fds) override {
    if (watching_ && fds.size() == 2) node_.serve(fds[0].revents, fds[1].revents);
  }

 private:
  node::EmbeddedNode node_;
  bool watching_ = false;
};

}  // namespace

std::unique_ptr<LocalFarEnd> startEmbeddedNode(int lineFd, int bitsPerSecond,
                                               const std::string& options) {
  // Refused, the mistake is told before the dial waits for a node that was
  // never set up as asked.
  try {
    return std::make_unique<EmbeddedNodeFarEnd>(lineFd, bitsPerSecond, options);
  } catch (const std::invalid_argument& fault) {
    throw std::invalid_argument("YARNWICK_NODE_OPTIONS: " + std::string(fault.what()));
  }
}

}  // namespace yarnwick
