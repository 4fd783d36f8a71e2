#include "app/embedded_node_far_end.h"

#include "node/embedded_node.h"

namespace yarnwick {
namespace {

class EmbeddedNodeFarEnd : public LocalFarEnd {
 public:
  EmbeddedNodeFarEnd(int lineFd, int bitsPerSecond, const std::string& options)
      : node_(lineFd, options) {
    node_.setLineSpeed(bitsPerSecond);
  }

 private:
  node::EmbeddedNode node_;
};

}  // namespace

std::unique_ptr<LocalFarEnd> startEmbeddedNode(int lineFd, int bitsPerSecond,
                                               const std::string& options) {
  return std::make_unique<EmbeddedNodeFarEnd>(lineFd, bitsPerSecond, options);
}

}  // namespace yarnwick
