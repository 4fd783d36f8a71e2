#include "node/program/embedded_node.h"

#include <unistd.h>

#include <utility>

#include "node/call/text_codec.h"
#include "node/program/node_options.h"

namespace yarnwick::node {
namespace {

// Reached only by its own client: it goes where the user's ircrc says.
NodeOptions embeddedOptions(const std::string& words) {
  NodeOptions options = parseNodeOptions(splitOptionWords(words));
  // A host whose secret is missing tells the caller why when it is asked for.
  settleSecrets(options);
  options.settings.terminal.anyHost = true;
  return options;
}

LineWatch embeddedWatch(const NodeOptions& options) {
  // Nothing is logged: the client's screen is the terminal.
  LineWatch watch;
  watch.gather = options.gather;
  watch.pace = options.pace;  // at the speed the client set on its port
  return watch;
}

}  // namespace

struct EmbeddedNode::Impl {
  Impl(int fd, NodeOptions parsed, int bitsPerSecond)
      : lineFd(fd),
        options(std::move(parsed)),
        speed(configuredSpeed(options, bitsPerSecond)),
        codec(lineCharset(options)),
        core(options.settings, codec, [this] { return speed; }),
        watch(embeddedWatch(options)),
        call(lineFd, core, watch) {}
  int lineFd;
  NodeOptions options;
  int speed;
  TextCodec codec;
  NodeCore core;
  LineWatch watch;
  CallRunner call;
};

EmbeddedNode::EmbeddedNode(int lineFd, int bitsPerSecond, const std::string& options)
    : impl_(std::make_unique<Impl>(lineFd, embeddedOptions(options), bitsPerSecond)) {}

EmbeddedNode::~EmbeddedNode() {
  impl_->call.stop();
  serveUntilEnded(impl_->call, -1);
  const int lineFd = impl_->lineFd;
  impl_.reset();
  close(lineFd);
}

std::optional<CallWait> EmbeddedNode::prepare(Millis now) {
  return impl_->call.prepare(now);
}

void EmbeddedNode::serve(short lineEvents, short serverEvents) {
  impl_->call.serve(lineEvents, serverEvents);
}

}  // namespace yarnwick::node
