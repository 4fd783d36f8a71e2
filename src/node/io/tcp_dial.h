#pragma once
// Opening the terminal server's outgoing TCP connection without blocking
// the node: the connection completes while the node goes on moving bytes.
#include <string>

#include "node/common/host_table.h"

namespace yarnwick::node {

struct PendingConnection {
  int fd = -1;        // -1 when the attempt failed at once
  std::string error;  // why it failed
};

PendingConnection startTcpConnection(const HostAddress& address);
// After the descriptor polls writable: empty when open, else the reason.
std::string finishTcpConnection(int fd);

}  // namespace yarnwick::node
