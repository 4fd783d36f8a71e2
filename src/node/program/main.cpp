// yarnwick-node: the emulated dial-up node on a line of its own.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "node/program/descriptor_budget.h"
#include "node/program/node_options.h"
#include "node/program/node_service.h"

namespace {

// SIGINT, SIGTERM and SIGHUP end the node through a descriptor it polls.
int stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Blocked signals stay pending for signalfd to read instead of ending the process. Threads
  // inherit the mask, so this has to run before any is started.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the other end has closed then fails with EPIPE instead of killing the
  // node.
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

// Started by systemd for its socket: the listening socket is descriptor 3.
int socketFromSystemd() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  // The variables may be inherited from a parent process, so they count only when the process id
  // is this one's. Otherwise -1 says that no socket was passed.
  if (pid == nullptr || fds == nullptr || std::atoi(pid) != getpid() || std::atoi(fds) < 1) {
    return -1;
  }
  return 3;
}

int lineKinds(const yarnwick::node::NodeOptions& o) {
  return (o.ptyLink ? 1 : 0) + (o.listen ? 1 : 0) + (o.device ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace yarnwick::node;
  NodeOptions options;
  try {
    options = parseNodeOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "yarnwick-node: " << e.what() << "\n" << nodeUsage();
    // Exit status 2 means the node was refused before it began to serve, 1 that its line failed
    // while opening or serving, and 0 a plain stop or --help.
    return 2;
  }
  if (options.help) {
    std::cout << nodeUsage();
    return 0;
  }
  if (lineKinds(options) != 1) {
    std::cerr << "yarnwick-node: give exactly one of --pty, --listen, --device\n" << nodeUsage();
    return 2;
  }
  // A missing secret ends the program here, while the embedded node goes on without it.
  if (const std::string problem = settleSecrets(options); !problem.empty()) {
    std::cerr << "yarnwick-node: " << problem << "\n";
    return 2;
  }
  if (options.listen) {
    // Checked only for --listen, the one kind of line that --lines applies to.
    if (const std::string shortfall = descriptorShortfall(options.lines); !shortfall.empty()) {
      std::cerr << "yarnwick-node: " << shortfall << "\n";
      return 2;
    }
    options.listen->inheritedFd = socketFromSystemd();
  }
  const int stopFd = stopSignals();
  try {
    if (options.ptyLink) {
      servePty(options, stopFd, [&](const std::string& slave) {
        std::cout << "yarnwick-node: " << *options.ptyLink << " -> " << slave << std::endl;
      });
    } else if (options.listen) {
      serveTcp(options, stopFd, [&](const std::string& port) {
        std::cout << "yarnwick-node: listening on " << options.listen->address << ":" << port
                  << std::endl;
      });
    } else {
      serveDevice(options, stopFd);
    }
  } catch (const std::runtime_error& e) {
    std::cerr << "yarnwick-node: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
