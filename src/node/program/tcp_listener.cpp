#include "node/program/tcp_listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace yarnwick::node {

TcpListener::TcpListener(const std::string& address, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(address.c_str(), port.c_str(), &hints, &found); rc != 0) {
    throw std::runtime_error(std::string("listen address: ") + gai_strerror(rc));
  }
  fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const bool bound =
      fd_ >= 0 && bind(fd_, found->ai_addr, found->ai_addrlen) == 0 && listen(fd_, SOMAXCONN) == 0;
  freeaddrinfo(found);
  if (!bound) {
    const std::string reason = std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("listen: " + reason);
  }
  learnPort();
}

TcpListener::TcpListener(int listeningFd) : fd_(listeningFd) {
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  learnPort();
}

void TcpListener::learnPort() {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

TcpListener::~TcpListener() {
  close(fd_);
}

int TcpListener::acceptCaller(int stopFd) const {
  while (true) {
    std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return -1;
    if (fds[1].revents & POLLIN) return -1;
    if (!(fds[0].revents & POLLIN)) continue;
    const int caller = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (caller < 0) continue;
    const int on = 1;
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return caller;
  }
}

}  // namespace yarnwick::node
