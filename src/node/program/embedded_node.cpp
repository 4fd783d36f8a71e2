#include "node/program/embedded_node.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "node/call/text_codec.h"
#include "node/io/call_runner.h"
#include "node/program/node_options.h"

namespace yarnwick::node {
namespace {

// Options that do not parse leave the node as it comes: the client has no
// screen of the node's to report them on.
NodeOptions embeddedOptions(const std::string& text) {
  try {
    return parseNodeOptions(splitOptionWords(text));
  } catch (const std::invalid_argument&) {
    return NodeOptions();
  }
}

}  // namespace

struct EmbeddedNode::Impl {
  explicit Impl(int fd) : lineFd(fd) {}
  int lineFd;
  int stop[2] = {-1, -1};
  std::atomic<int> speed{0};  // set from the options before the node runs
  NodeOptions options;
  std::thread worker;

  void serve() {
    const TextCodec codec(lineCharset(options));
    NodeCore core(options.settings, codec, [this] { return speed.load(); });
    // Nothing is logged: the client's screen is the terminal.
    LineWatch watch;
    watch.gather = options.gather;
    watch.pace = options.pace;  // at the speed the client set on its port
    serveCaller(lineFd, core, stop[0], watch);
  }
};

EmbeddedNode::EmbeddedNode(int lineFd, const std::string& options)
    : impl_(std::make_unique<Impl>(lineFd)) {
  impl_->options = embeddedOptions(options);
  // A host whose secret is missing tells the caller why when it is asked for.
  settleSecrets(impl_->options);
  // Reached only by its own client: it goes where the user's ircrc says.
  impl_->options.settings.terminal.anyHost = true;
  impl_->speed = configuredSpeed(impl_->options);
  if (pipe2(impl_->stop, O_CLOEXEC) != 0) throw std::runtime_error("node: no pipe");
  impl_->worker = std::thread([impl = impl_.get()] { impl->serve(); });
}

EmbeddedNode::~EmbeddedNode() {
  const char stop = 1;
  [[maybe_unused]] const ssize_t n = write(impl_->stop[1], &stop, 1);
  impl_->worker.join();
  close(impl_->stop[0]);
  close(impl_->stop[1]);
  close(impl_->lineFd);
}

void EmbeddedNode::setLineSpeed(int bitsPerSecond) {
  impl_->speed = bitsPerSecond;
}

}  // namespace yarnwick::node
