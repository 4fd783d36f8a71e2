#pragma once
// The dial-up node run inside the client: a modem, a terminal server and a
// gateway to IRC servers, serving the far end of a local line (one end of a
// socket pair) on a thread of its own, as a real node would at the far end
// of a telephone line.
#include <memory>
#include <string>

namespace yarnwick::node {

class EmbeddedNode {
 public:
  // lineFd: the node's end of the line, owned by the node once it is made.
  // bitsPerSecond: the speed the client set on its port, answered in
  // "CONNECT <speed>" unless the options give --speed.
  // options: the same words as yarnwick-node's command line ("--host
  // irc=127.0.0.1:6667 --busy"), so both are configured alike; options that
  // cannot be read throw std::invalid_argument saying why, and the line
  // stays the caller's.
  EmbeddedNode(int lineFd, int bitsPerSecond, const std::string& options);
  ~EmbeddedNode();
  EmbeddedNode(const EmbeddedNode&) = delete;
  EmbeddedNode& operator=(const EmbeddedNode&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yarnwick::node
