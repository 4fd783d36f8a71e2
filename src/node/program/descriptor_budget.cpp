#include "node/program/descriptor_budget.h"

#include <sys/resource.h>

namespace yarnwick::node {
namespace {

// Standard input and output, the stop signals, the listening socket, the
// descriptor held in reserve, the call loop's epoll set and its wake-up,
// and a few for the moments a call opens a file (a CA store, the
// resolver's configuration) or takes its socket while its lookup's
// descriptor is still open. A call's lookup waits on one descriptor in
// place of its server's socket.
constexpr rlim_t kNodeOwn = 10;
constexpr rlim_t kPerCall = 2;

}  // namespace

std::string descriptorShortfall(int lines) {
  const rlim_t needed = kNodeOwn + kPerCall * static_cast<rlim_t>(lines);
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return {};
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed) {
    limit.rlim_cur = needed;
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return {};
  }
  const rlim_t most = limit.rlim_max == RLIM_INFINITY ? limit.rlim_cur : limit.rlim_max;
  const rlim_t fit = most > kNodeOwn ? (most - kNodeOwn) / kPerCall : 0;
  return "--lines " + std::to_string(lines) + " needs " + std::to_string(needed) +
         " open files, and the limit is " + std::to_string(most) + " (room for " +
         std::to_string(fit) + " lines); raise it (ulimit -n) or give fewer lines";
}

}  // namespace yarnwick::node
