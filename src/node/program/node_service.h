#pragma once
// The node on each kind of line, serving one call after another until told
// to stop.
#include <functional>

#include "node/program/node_options.h"

namespace yarnwick::node {

// Each runs until stopFd polls readable. `ready` is told where the line is
// (the pty slave's path, or the TCP port) once callers can reach it.
// Throws std::runtime_error when the line cannot be had.
void servePty(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready);
void serveTcp(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready);
void serveDevice(const NodeOptions& options, int stopFd);

}  // namespace yarnwick::node
