/*
 * Accepts callers on a TCP port and answers BUSY to those that cannot be served. acceptCaller
 * waits on the listener and stopFd together and returns a connected caller, or an empty TcpCaller
 * when it has to end. When no descriptor is left for a new caller, the spare one held in reserve_
 * is closed, the room is used to accept one caller and turn it away, and the spare is taken back.
 */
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
#include <string_view>

namespace yarnwick::node {
namespace {

constexpr std::string_view kBusy = "\r\nBUSY\r\n";
// How long the listener rests after running out of descriptors: calls
// that end give theirs back meanwhile, and the loop does not spin.
constexpr int kRestMillis = 200;

TcpCaller describe(int fd, const sockaddr_storage& peer, socklen_t length) {
  TcpCaller caller;
  caller.fd = fd;
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> service{};
  // Numeric only, so no name server is asked while other callers wait.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), length, host.data(), host.size(),
                  service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    caller.address = host.data();
    caller.port = service.data();
  }
  return caller;
}

}  // namespace

void turnAway(int caller) {
  // With MSG_NOSIGNAL a caller already gone gives an error here, not a SIGPIPE that could end the
  // process.
  [[maybe_unused]] const ssize_t n = send(caller, kBusy.data(), kBusy.size(), MSG_NOSIGNAL);
  shutdown(caller, SHUT_WR);
  close(caller);
}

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
  // Lets a restarted node bind while connections of the earlier one are still in TIME_WAIT.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const bool bound =
      fd_ >= 0 && bind(fd_, found->ai_addr, found->ai_addrlen) == 0 && listen(fd_, SOMAXCONN) == 0;
  freeaddrinfo(found);
  if (!bound) {
    const std::string reason = std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("listen: " + reason);
  }
  // Asked of the socket itself, since port "0" lets the kernel choose one.
  learnPort();
  holdReserve();
}

TcpListener::TcpListener(int listeningFd) : fd_(listeningFd) {
  // A descriptor inherited across exec comes without close-on-exec; setting it keeps the listener
  // out of programs this process starts.
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  learnPort();
  holdReserve();
}

void TcpListener::holdReserve() {
  if (reserve_ < 0) reserve_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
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
  if (reserve_ >= 0) close(reserve_);
}

bool TcpListener::turnAwayForWantOfDescriptors(
    int stopFd, const std::function<void(const TcpCaller&)>& turnedAway) {
  if (reserve_ >= 0) {
    // Without a free descriptor the waiting connection would keep the listener readable and its
    // caller would hear nothing.
    close(reserve_);
    reserve_ = -1;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int caller = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (caller >= 0) {
      turnAway(caller);
      if (turnedAway) turnedAway(describe(-1, peer, length));
    }
    holdReserve();
  }
  pollfd stop{stopFd, POLLIN, 0};
  // Zero means the rest passed undisturbed; a readable stopFd cuts it short and gives false, which
  // makes acceptCaller return.
  return poll(&stop, 1, kRestMillis) == 0;
}

TcpCaller TcpListener::acceptCaller(int stopFd,
                                    const std::function<void(const TcpCaller&)>& turnedAway) {
  while (true) {
    std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return {};
    if (fds[1].revents & POLLIN) return {};
    // An interrupted poll leaves revents at 0 and comes through here to poll again.
    if (!(fds[0].revents & POLLIN)) continue;
    holdReserve();  // taken back as soon as a descriptor is free again
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int caller = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (caller < 0) {
      if ((errno == EMFILE || errno == ENFILE) &&
          !turnAwayForWantOfDescriptors(stopFd, turnedAway)) {
        return {};
      }
      continue;
    }
    const int on = 1;
    // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return describe(caller, peer, length);
  }
}

}  // namespace yarnwick::node
