#include "app/embedded_node_far_end.h"

#include <stdexcept>

#include "node/program/embedded_node.h"

namespace yarnwick {
namespace {

class EmbeddedNodeFarEnd : public LocalFarEnd {
 public:
  EmbeddedNodeFarEnd(int lineFd, int bitsPerSecond, const std::string& options)
      : node_(lineFd, bitsPerSecond, options) {}

 private:
  node::EmbeddedNode node_;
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
