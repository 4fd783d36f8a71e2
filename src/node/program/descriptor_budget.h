#pragma once
// Each call holds two descriptors (the caller's line, the server's
// socket); the node itself holds a few more. A node that promised more
// lines than the system lets it open would turn callers away at random, so
// the promise is checked at start.
#include <string>

namespace yarnwick::node {

// Raises the process's own descriptor limit up to the hard limit where the
// lines need it. Returns why the lines cannot all be served, empty when
// they can.
std::string descriptorShortfall(int lines);

}  // namespace yarnwick::node
