// PLACEHOLDER: replaced by the real implementation.
#include "node/embedded_node.h"

#include <unistd.h>
namespace yarnwick::node {
struct EmbeddedNode::Impl {
  int fd;
};
EmbeddedNode::EmbeddedNode(int lineFd, const std::string&) : impl_(new Impl{lineFd}) {}
EmbeddedNode::~EmbeddedNode() {
  ::close(impl_->fd);
}
void EmbeddedNode::setLineSpeed(int) {}
}  // namespace yarnwick::node
